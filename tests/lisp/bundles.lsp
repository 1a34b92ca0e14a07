;; Application bundles and the namespace functions. geom.vlx (a namespace of
;; its own: two sources and a text resource, packed from a project
;; description) and plain.vlx (loaded into the document, packed from a file
;; list) are made by `ravn pack` before this runs (test vlx.pack_test_bundles).

;; --- A separate namespace: its globals do not collide with the user's ---
(setq scale 1) ; => 1
(load "geom") ; => "geom loaded"
scale ; => 1
(geom-scale 2) ; => 20
;; values crossing back are the document's own symbols
(geom-list) ; => (SCALE 10)
(eq (car (geom-list)) 'scale) ; => T
;; exports by VL-DOC-EXPORT (symbol or string), VL-ACAD-DEFUN and C: names
(geom-twice 4) ; => 8
(c:geomhello) ; => geom says hello
;; a text resource read while the bundle loaded
(geom-help) ; => "Scales things by ten.\n"
(vl-get-resource "geomhelp") ; => nil

;; --- Queries over loaded bundles ---
(vl-vlx-loaded-p "GEOM") ; => T
(vl-vlx-loaded-p 'geom) ; => T
(vl-list-loaded-vlx) ; => (GEOM)
(vl-list-exported-functions "geom") ; => ("C:GEOMHELLO" "GEOM-DOCVAR" "GEOM-HELP" "GEOM-LEAVE" "GEOM-LIST" "GEOM-PROPAGATED" "GEOM-REFUSE" "GEOM-SCALE" "GEOM-SEEN" "GEOM-SETDOC" "GEOM-TWICE")
(vl-list-exported-functions) ; => nil
(vl-list-exported-functions "nosuch") ; => ; 错误: 未找到 LISP 应用程序 nosuch
(load "geom") ; => ; 错误: 已加载该 LISP 应用程序 geom
(load "geom" 'again) ; => AGAIN

;; --- The document's variables from the bundle ---
(setq userval "typed") ; => "typed"
(geom-docvar) ; => "typed"
(geom-setdoc 5) ; => 5
fromapp ; => 5
(geom-setdoc 'scale) ; => nil
fromapp ; => SCALE
(vl-doc-set 'a 'b) ; => nil
a ; => B
(vl-doc-set "a" 5) ; => 5
(vl-doc-ref 'a) ; => 5

;; --- The blackboard shares values; VL-BB-REF sets the caller's variable ---
(vl-bb-ref 'geom-shared) ; => 7
geom-shared ; => 7
(vl-bb-set 'seen "by the document") ; => "by the document"
(geom-seen 'seen) ; => "by the document"
(setq never-set 3) ; => 3
(vl-bb-ref 'never-set) ; => nil
never-set ; => nil
(vl-bb-set 'f (setq f (open "bb.txt" "w"))) ; => ; 错误: 不能在文档之间传递的值: #<file "bb.txt">
(close f) ; => nil

;; --- VL-PROPAGATE reaches the document and every separate namespace ---
(setq propagated '(a b)) ; => (A B)
(vl-propagate 'propagated) ; => (A B)
(geom-propagated) ; => (A B)
(vl-propagate "propagated") ; => ; 错误: 参数类型错误: symbolp: "propagated"

;; --- Leaving the bundle's evaluation with a value or an error ---
(geom-leave '(1 x)) ; => (1 X)
(geom-refuse) ; => ; 错误: geom refuses
(vl-catch-all-error-message (vl-catch-all-apply 'geom-refuse nil)) ; => "geom refuses"
(vl-exit-with-value 3) ; => 3
(vl-exit-with-error "in the document") ; => ; 错误: in the document

;; --- Unloading removes the namespace and what it exported ---
(vl-unload-vlx "geom") ; => T
(geom-scale 2) ; => ; 错误: no function definition: GEOM-SCALE
(c:geomhello) ; => ; 错误: no function definition: C:GEOMHELLO
(vl-list-loaded-vlx) ; => nil
(vl-unload-vlx "geom") ; => ; 错误: 未找到 LISP 应用程序 geom
(load "geom") ; => "geom loaded"
(geom-scale 3) ; => 30

;; --- A bundle without a namespace of its own loads into the document ---
(load "plain") ; => PLAIN-FN
plainvar ; => "in the document"
(vl-vlx-loaded-p "plain") ; => nil
(vl-list-loaded-vlx) ; => (GEOM)
(vl-unload-vlx "plain") ; => nil
(load "plain") ; => ; 错误: 已加载该 LISP 应用程序 plain

;; --- Files that are not bundles made here ---
;; too short to be a bundle: nothing, without a message
(load "load/short.vlx") ; => nil
(load "load/foreign.vlx") ; => ; 错误: VLX文件格式错误
;; a member named "../x" is refused before anything is written
(load "load/escape.vlx") ; => ; 错误: VLX文件格式错误
(findfile "x.LSP") ; => nil

;; --- Imports ---
(vl-doc-import "nosuch") ; => ; 错误: 未找到 LISP 应用程序 nosuch
(vl-doc-import "geom" 'geom-scale 5) ; => ; 错误: 输入数据非法 (GEOM-SCALE 5)
;; from the document itself nothing is imported
(vl-doc-import "geom" 'geom-scale) ; => nil
;; one bundle imports from another and from the host application
(load "user") ; => "user loaded"
(user-scaled 4) ; => 40
(arxload "libravnsample.so") ; => "libravnsample.so"
(user-add 1 2) ; => ; 错误: no function definition: RAVN-SAMPLE-ADD
(user-arx) ; => T
(user-add 1 2) ; => 3
(vl-arx-import) ; => nil
(vl-arx-import 5) ; => ; 错误: 输入数据非法 (5)
(vl-arx-import "nosuch") ; => ; 错误: ARX 应用程序未找到nosuch

;; --- VL-LOAD-ALL loads into every open document and remembers the file ---
(vl-load-all "load/lastform") ; => 3
(vl-load-all "  ") ; => ; 错误: LOAD 失败:"  "
(vl-load-all "load/none.lsp") ; => ; 错误: LOAD 失败:"load/none.lsp"

;; --- Argument counts ---
(vl-bb-ref) ; => ; 错误: 参数太少
(vl-bb-set 'a) ; => ; 错误: 参数太少
(vl-doc-set 'a 1 2) ; => ; 错误: 参数太多
(vl-list-loaded-vlx 1) ; => ; 错误: 参数太多
(vl-list-exported-functions "geom" 1) ; => ; 错误: 参数太多
(vl-doc-import) ; => ; 错误: 参数太少
(vl-unload-vlx) ; => ; 错误: 参数太少

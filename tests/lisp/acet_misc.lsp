; The express-tools miscellaneous group: a row per function with a real
; result, the edge cases, and each function's argument-count error. The
; drawing is a small fixture made here: two lines on layer A, a circle on
; layer B, a text, and a viewport in paper space.
(setq l1 (entmakex '((0 . "LINE") (8 . "A") (10 0.0 0.0 0.0) (11 10.0 5.0 0.0))))
(setq l2 (entmakex '((0 . "LINE") (8 . "A") (10 0.0 0.0 0.0) (11 0.0 8.0 0.0))))
(setq c1 (entmakex '((0 . "CIRCLE") (8 . "B") (10 20.0 0.0 0.0) (40 . 2.0))))
(setq t1 (entmakex '((0 . "TEXT") (8 . "B") (10 0.0 0.0 0.0) (40 . 1.0) (1 . "note"))))
(command "_.-LAYER" "_N" "L1,L2,LOCKED" "_LO" "LOCKED" "")
(setq c2 (entmakex '((0 . "CIRCLE") (8 . "LOCKED") (10 0.0 0.0 0.0) (40 . 1.0))))

; --- numbers and angles
(acet-angle-equal 0.0 (* 2 pi)) ; => T
(acet-angle-equal 0.1 0.2 0.05) ; => nil
(acet-angle-equal 0.1 0.2 0.15) ; => T
(acet-angle-format (* -0.5 pi)) ; => 4.71239
(acet-angle-format (* 5 pi)) ; => 3.14159
(acet-calc-bitlist 13) ; => (1 4 8)
(acet-calc-bitlist 0) ; => nil
(acet-calc-bitlist -1) ; => ; 错误: 参数值错误: 非负: -1
(acet-calc-round 7.3 0.5) ; => 7.5
(acet-calc-round 17 5) ; => 15
(acet-calc-round 2.5 0) ; => 2.5
(acet-calc-tan (/ pi 4)) ; => 1.0
(acet-calc-tan (/ pi 2)) ; => ; 错误: 除数为零
(acet-dtor 180) ; => 3.14159
(acet-dxf 8 (entget l1)) ; => "A"
(acet-dxf 11 (entget l1)) ; => (10.0 5.0 0.0)
(acet-dxf 62 (entget l1)) ; => nil
(acet-bs-strip "c:\\dir\\") ; => "c:\\dir"
(ai_rtos 1.5) ; => "1.5"
(getvar "DIMZIN") ; => 0

; a segment clipped to the view: centre (210 148.5), 297 high, 396 wide
(bns_truncate_2_view '(-100 148.5) '(1000 148.5 11)) ; => ((12.0 148.5 1.12) (408.0 148.5 5.08))
(bns_truncate_2_view '(0 0) '(10 10)) ; => nil
(bns_truncate_2_view '(100 100) '(200 120)) ; => ((100.0 100.0 0.0) (200.0 120.0 0.0))
(bns_truncate_2_view '(0 0) "x") ; => ; 错误: 参数类型错误: 二维/三维点: "x"

; --- the command line
(acet-acad-refresh) ; => nil
(acet-alert "Done") ; => ** Alert ** Done
; .. nil
(progn (command "_.LINE" "0,0") (list (acet-cmd-check) (acet-cmd-exit) (acet-cmd-check))) ; => Specify first point: 0,0
; .. *Cancel*
; .. (nil T T)
(acet-blink-and-show-object (ssget "X")) ; => T
(acet-blink-and-show-object (list l1 l2) 2) ; => T
(acet-blink-and-show-object "x") ; => ; 错误: 参数类型错误: lselsetp "x"

; --- dictionaries
(setq d1 (acet-dict-make "RAVN-DICT"))
(equal d1 (acet-dict-ename nil "RAVN-DICT")) ; => T
(equal d1 (acet-dict-make "RAVN-DICT")) ; => T
(setq sub (acet-dict-make "INNER" (acet-dict-ename nil "RAVN-DICT")))
(acet-dict-name-list (acet-dict-ename nil "RAVN-DICT")) ; => ("INNER")
(acet-dict-filter-match nil "ravn*") ; => ("RAVN-DICT")
(acet-dict-ename nil "NO-SUCH") ; => nil
(acet-dict-name-list l1) ; => nil

; --- applications, tables and sets
(regapp "RAVN-USED") ; => "RAVN-USED"
(regapp "RAVN-FREE") ; => "RAVN-FREE"
(entmod (append (entget l2) '((-3 ("RAVN-USED" (1000 . "kept"))))))
(acet-appid-delete "RAVN-USED") ; => nil
(acet-appid-delete "RAVN-FREE") ; => T
(tblsearch "APPID" "RAVN-FREE") ; => nil
(acet-appid-delete "RAVN-NONE") ; => nil
(bns_tbl_match "LAYER" '((70 . 0))) ; => ("0" "A" "B" "L1" "L2")
(sslength (bns_annotation_ss (ssget "X"))) ; => 1
(bns_annotation_ss (ssadd l1)) ; => nil
(sslength (bns_ss_mod (ssget "X") 1 T)) ; => 1 个对象已被过滤掉。
; .. 4

(bns_blktbl_match '((70 . 1))) ; => nil

; --- anonymous blocks
(setq blk (acet-block-make-anon (ssadd c1 (ssadd l1)) '(1 1)))
blk ; => "*U0"
(cdr (assoc 10 (tblsearch "BLOCK" blk))) ; => (1.0 1.0 0.0)
(cdr (assoc 0 (entget (cdr (assoc -2 (tblsearch "BLOCK" blk)))))) ; => "LINE"
(bns_blktbl_match '((70 . 1))) ; => ("*U0")

; --- viewports in paper space
(setvar "TILEMODE" 0)
(setq v2 (entmakex '((0 . "VIEWPORT") (10 5.0 5.0 0.0) (40 . 10.0) (41 . 10.0) (69 . 2) (12 0.0 0.0 0.0) (45 . 20.0))))
(acet-viewport-vpfreeze v2 '("L1")) ; => T
(acet-viewport-frozen-layer-list v2) ; => ("L1")
(acet-viewport-vpfreeze v2 '("L2" "l1" "NOPE")) ; => T
(acet-viewport-frozen-layer-list v2) ; => ("L1" "L2")
(acet-viewport-frozen-layer-list-set v2 '("L2")) ; => T
(acet-viewport-frozen-layer-list v2) ; => ("L2")
; ... the drawing keeps a run of groups that ENTMOD does not give: the last
; frozen layers cannot be thawed, and saying so beats claiming it
(acet-viewport-frozen-layer-list-set v2 nil) ; => nil
(acet-viewport-frozen-layer-list v2) ; => ("L2")
(acet-viewport-frozen-layer-list l1) ; => ; 错误: 参数值错误: <图元名: 21>

; --- the nil-returning names and the placeholders
(acet-general-props-gacet-pairs 1 2 3) ; => nil
(acet-general-props-sacet-pairs) ; => nil
(acet-init-gacet-lib-dir "x") ; => nil
(acet-plines-rebuild-sacet-elevation nil) ; => nil
(acet-sacet-cmdecho 0) ; => nil
(progn (acet-menu-load "x") (princ "after")) ; => Function Not Implemented.
(defun f () (acet-menu-load2) (princ "after") 5)
(list (f)) ; => Function Not Implemented.
(vl-catch-all-error-p (vl-catch-all-apply 'acet-menu-load nil)) ; => Function Not Implemented.
; .. T

; --- the library's reactors: an editor reactor that fires, the per-drawing
; list of what the library attached, removal by value or by data
(defun acet-cb (r a) (setq fired (car a)))
(setq r1 (acet-editor-reactor-add "app" '((:vlr-commandEnded . acet-cb)))) ; => #<VLR-Editor-Reactor>
(progn (command "_.REGEN") fired) ; => "REGEN"
(equal (acet-acadreactor-ids-get) (list r1)) ; => T
(acet-reactor-exists r1) ; => T
(eq (acet-reactor-exists "app") r1) ; => T
(acet-reactor-exists "other") ; => nil
(progn (setq r2 (acet-editor-reactor-add nil nil)) (list (acet-reactor-remove nil) (acet-reactor-exists r2))) ; => (nil T)
(acet-reactor-remove r2) ; => T
(length (acet-acadreactor-id-add 42)) ; => 2
(length (acet-acadreactor-id-add 42)) ; => 2
(acet-acadreactor-id-swap 42 43) ; => T
(acet-acadreactor-id-swap 99 44) ; => nil
(length (acet-acadreactor-id-remove 43)) ; => 1
(acet-reactor-remove "app") ; => T
(progn (setq fired nil) (command "_.REGEN") (list fired (acet-reactor-exists r1))) ; => (nil nil)
(acet-reactor-remove r1) ; => nil
(acet-acadreactor-ids-get) ; => nil
(progn (acet-acadreactor-id-add 7) (acet-acadreactor-id-remove-all)) ; => 1
(acet-acadreactor-ids-get) ; => nil
(acet-editor-reactor-add nil '((:vlr-bogus . f))) ; => ; 错误: 反应名称无效: :VLR-BOGUS
(acet-editor-reactor-add nil 5) ; => ; 错误: 参数类型错误: listp 5
(acet-acadreactor-ids-get) ; => nil

; --- the implementer's members: a command switched off, a checked regular
; expression, the express library's list of groups
(acet-disabled-command "explode") ; => 命令 EXPLODE 已被禁用。
; .. nil
(acet-re-make "a(b|c)+") ; => "a(b|c)+"
(acet-re-make "a(b") ; => nil
(acet-str-replace (acet-re-make "B+" T) "x" "abbc" T T) ; => "axc"
(acet-addgbinexpress "tools") ; => ("TOOLS")
(acet-addgbinexpress 'Tools) ; => ("TOOLS")

; --- argument counts
(acet-acad-refresh 1) ; => ; 错误: 参数太多
(acet-acadreactor-id-add) ; => ; 错误: 参数太少
(acet-acadreactor-id-remove) ; => ; 错误: 参数太少
(acet-acadreactor-id-remove-all 1) ; => ; 错误: 参数太多
(acet-acadreactor-id-swap 1) ; => ; 错误: 参数太少
(acet-acadreactor-ids-get 1) ; => ; 错误: 参数太多
(acet-addgbinexpress) ; => ; 错误: 参数太少
(acet-disabled-command) ; => ; 错误: 参数太少
(acet-re-make) ; => ; 错误: 参数太少
(acet-reactor-exists) ; => ; 错误: 参数太少
(acet-reactor-remove) ; => ; 错误: 参数太少
(acet-editor-reactor-add nil) ; => ; 错误: 参数太少
(acet-alert) ; => ; 错误: 参数太少
(acet-angle-equal 1) ; => ; 错误: 参数太少
(acet-angle-format) ; => ; 错误: 参数太少
(acet-appid-delete) ; => ; 错误: 参数太少
(acet-blink-and-show-object) ; => ; 错误: 参数太少
(acet-block-make-anon) ; => ; 错误: 参数太少
(acet-bs-strip) ; => ; 错误: 参数太少
(acet-calc-bitlist) ; => ; 错误: 参数太少
(acet-calc-round 1) ; => ; 错误: 参数太少
(acet-calc-tan) ; => ; 错误: 参数太少
(acet-cmd-check 1) ; => ; 错误: 参数太多
(acet-cmd-exit 1) ; => ; 错误: 参数太多
(acet-dict-ename nil) ; => ; 错误: 参数太少
(acet-dict-filter-match nil) ; => ; 错误: 参数太少
(acet-dict-make) ; => ; 错误: 参数太少
(acet-dict-name-list) ; => ; 错误: 参数太少
(acet-dtor) ; => ; 错误: 参数太少
(acet-dxf 8) ; => ; 错误: 参数太少
(acet-viewport-frozen-layer-list) ; => ; 错误: 参数太少
(acet-viewport-frozen-layer-list-set v2) ; => ; 错误: 参数太少
(acet-viewport-vpfreeze v2) ; => ; 错误: 参数太少
(ai_rtos) ; => ; 错误: 参数太少
(bns_tbl_match "LAYER") ; => ; 错误: 参数太少
(bns_blktbl_match) ; => ; 错误: 参数太少
(bns_ss_mod (ssget "X")) ; => ; 错误: 参数太少
(bns_annotation_ss) ; => ; 错误: 参数太少
(bns_truncate_2_view '(0 0)) ; => ; 错误: 参数太少

; --- loading: LISP files written here, the sample host module
(setq f (open "tools.lsp" "w"))
(write-line "(defun tool-add (a b) (+ a b))" f)
(write-line "(defun c:tool () (setq tool-ran T) 'ran)" f)
(write-line "'loaded" f)
(close f)
(acet-lsp-load "missing-file.lsp") ; => nil
(_acetautoqload "missing-file.lsp") ; => nil
(_acetautoload "missing-file.lsp") ; => ; 错误: LOAD 失败: missing-file.lsp
(acet-autoload-apply "tools.lsp" 'tool-add '(2 3)) ; => 5
(setq tool-add nil)
(acet-lsp-load "tools.lsp") ; => LOADED
(setq c:tool nil)
(acet-autoload-exec "tools.lsp" "tool") ; => RAN
(_acetautoload "tools.lsp") ; => LOADED
(setq c:tool nil)
(acet-autoload "tools.lsp" '("tool")) ; => nil
(acet-autoload2 "libravnsample.so" '("ravnsample")) ; => nil
(vl-filename-base (findfileet "tools.lsp")) ; => "tools"
(findfileet "missing-file.lsp") ; => nil
(vl-filename-base (findtrustedfile "tools.lsp")) ; => "tools"
(getfilesupportlang "load/empty.lsp") ; => "$FIXTURES/load/empty.lsp"
(close (open "notes.txt" "w"))
;; stdin: notes.txt
(vl-filename-base (getfileet "File" "" "txt" 0)) ; => File:
; .. "notes"
(_acetautoarxload "nosuch-module.so") ; => nil
(acet-arxload-or-bust "nosuch-module.so") ; => ; 错误: ARXLOAD 失败
(acet-arxload-or-bust "libravnsample.so") ; => "libravnsample.so"
(acet-arxload-or-bust "libravnsample.so") ; => "libravnsample.so"
(acet-arx-re-load "libravnsample.so") ; => "libravnsample.so"
(arx) ; => ("libravnsample.so")
(acet-arx-re-load 5) ; => ; 错误: 参数类型错误: stringp 5

; --- the progress indication on the command line, every tenth shown once
(acet-ui-progress-init "Working" 20) ; => Working [..........] 0%
; .. T
(acet-ui-progress-safe 1) ; => T
(acet-ui-progress-safe 5) ; => Working [##........] 20%
; .. T
(acet-ui-progress-safe 99) ; => Working [##########] 100%
; .. T
(acet-ui-progress-done) ; => T
(acet-ui-progress-safe 3) ; => nil
(acet-ui-progress "Counting" 4) ; => Counting [..........] 0%
; .. T
(acet-ui-progress 2) ; => Counting [#####.....] 50%
; .. T
(acet-ui-progress) ; => T
(acet-ui-progress-init "Bad" -1) ; => ; 错误: 参数值错误: 非负: -1

(acet-arx-re-load) ; => ; 错误: 参数太少
(acet-arxload-or-bust) ; => ; 错误: 参数太少
(acet-autoload "a") ; => ; 错误: 参数太少
(acet-autoload-apply "a" 'b) ; => ; 错误: 参数太少
(acet-autoload-exec "a") ; => ; 错误: 参数太少
(acet-autoload2 "a") ; => ; 错误: 参数太少
(acet-lsp-load) ; => ; 错误: 参数太少
(_acetautoarxload) ; => ; 错误: 参数太少
(_acetautoload) ; => ; 错误: 参数太少
(_acetautoqload) ; => ; 错误: 参数太少
(getfileet "a" "" "txt") ; => ; 错误: 参数太少
(findtrustedfile) ; => ; 错误: 参数太少
(findfileet) ; => ; 错误: 参数太少
(getfilesupportlang) ; => ; 错误: 参数太少
(acet-ui-progress 1 2 3) ; => ; 错误: 参数太多
(acet-ui-progress-init "a") ; => ; 错误: 参数太少
(acet-ui-progress-safe) ; => ; 错误: 参数太少
(acet-ui-progress-done 1) ; => ; 错误: 参数太多

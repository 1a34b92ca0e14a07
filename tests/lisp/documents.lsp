; Several open drawings, each with a namespace of its own: NEW and OPEN add
; a drawing that becomes current, DOCSWITCH makes another one current,
; CLOSE drops a drawing with its namespace. Values cross between them only
; through VL-PROPAGATE, the blackboard and VL-LOAD-ALL.

(setq here "first") ; => "first"
(progn (setq f (open "count.lsp" "w")) (write-line "(setq loads (1+ (if loads loads 0)))" f) (close f)) ; => nil

;; command: NEW
here ; => nil
(setq here "second" shared '(1 x)) ; => (1 X)
(vl-propagate 'shared) ; => (1 X)
(vl-bb-set 'board 42) ; => 42
(vl-load-all "count.lsp") ; => 1
;; command: SAVEAS second.dxf

;; command: DOCSWITCH 1
here ; => "first"
; The propagated copy holds this namespace's own symbol.
shared ; => (1 X)
(eq (cadr shared) 'x) ; => T
; A blackboard value is fetched, not pushed.
board ; => nil
(vl-bb-ref 'board) ; => 42
board ; => 42
loads ; => 1

; A drawing named by its file; closing the current one makes the one opened
; before it current.
;; command: DOCSWITCH second.dxf
here ; => "second"
;; command: CLOSE
here ; => "first"

; Opened again, the drawing gets a new namespace: what its program set is
; gone, what was propagated and the files loaded into every drawing come
; from the application's boards.
;; command: OPEN second.dxf
(getvar "DWGNAME") ; => "second.dxf"
here ; => nil
shared ; => (1 X)
loads ; => 1
(vl-bb-ref 'board) ; => 42

; A drawing that does not open leaves no document: the current one stays.
;; command: OPEN missing.dxf
(getvar "DWGNAME") ; => "second.dxf"
(vl-doc-set 'fromdoc 5) ; => 5
;; command: DOCSWITCH 1
fromdoc ; => nil

; Closing the last drawing leaves a new empty one.
;; command: CLOSE
;; command: CLOSE
(list (getvar "DWGTITLED") here shared) ; => (0 nil (1 X))

; VL-LOAD-COM and VL-LOAD-REACTORS (one handler) import the ActiveX board
; once, give no value, and take at most one argument.
(progn (vl-load-com) 'loaded) ; => LOADED
(progn (vl-load-reactors) (vl-load-com 5) 'done) ; => DONE
(vl-load-com 1 2) ; => ; 错误: 参数太多

; Reactor values and the VLR- functions: the functions come with the
; ActiveX board, whose module loads on the first VL-LOAD-COM.

; Start-up loads no module; the first VL-LOAD-REACTORS loads it.
(list (type vlr-command-reactor) (member "libravnvlr.so" (arx))) ; => (nil nil)
(progn (vl-load-reactors) (list (type vlr-command-reactor) (car (member "libravnvlr.so" (arx))))) ; => (SUBR "libravnvlr.so")
; Type and event keywords evaluate to themselves.
(list :vlr-sysvar-reactor :vlr-commandEnded) ; => (:VLR-SYSVAR-REACTOR :VLR-COMMANDENDED)

(setq r (vlr-command-reactor "data" '((:vlr-commandWillStart . will) (:vlr-commandEnded . "ended"))))  ; => #<VLR-Command-Reactor>
(list (type r) (vlr-type r) (vlr-data r) (vlr-added-p r)) ; => (VLR :VLR-COMMAND-REACTOR "data" T)
(vlr-reactions r) ; => ((:VLR-COMMANDWILLSTART . WILL) (:VLR-COMMANDENDED . "ended"))
(vlr-reaction-set r :vlr-commandCancelled 'gone) ; => GONE
(vlr-reaction-set r :vlr-commandWillStart nil) ; => nil
(vlr-reactions r) ; => ((:VLR-COMMANDENDED . "ended") (:VLR-COMMANDCANCELLED . GONE))
(vlr-data-set r '(1 2)) ; => (1 2)
(vlr-data r) ; => (1 2)

; Every type prints with its name; the event names of a type or of a reactor.
(length (vlr-types)) ; => 19
(mapcar '(lambda (k) (vl-princ-to-string (vlr-mouse-reactor nil nil))) '(1)) ; => ("#<VLR-Mouse-Reactor>")
(list (vlr-dwg-reactor nil nil) (vlr-xref-reactor nil nil) (vlr-acdb-reactor nil nil)) ; => (#<VLR-DWG-Reactor> #<VLR-XREF-Reactor> #<VLR-AcDb-Reactor>)
(vlr-reaction-names :vlr-sysvar-reactor) ; => (:VLR-SYSVARWILLCHANGE :VLR-SYSVARCHANGED)
(vlr-reaction-names r) ; => (:VLR-UNKNOWNCOMMAND :VLR-COMMANDWILLSTART :VLR-COMMANDENDED :VLR-COMMANDCANCELLED :VLR-COMMANDFAILED)

; Copies are the same reactor; two reactors are never equal, and have no order.
(setq r2 (vlr-command-reactor "data" nil)) ; => #<VLR-Command-Reactor>
(list (eq r (car (list r))) (equal r r2) (= r r2) (/= r r2)) ; => (T nil nil T)
(< r r2) ; => ; 错误: 用于比较的参数类型不正确: #<VLR-Command-Reactor> #<VLR-Command-Reactor>
; A reactor belongs to its drawing: it does not cross to another namespace.
(vl-bb-set 'rr r) ; => ; 错误: 不能在文档之间传递的值: #<VLR-Command-Reactor>

; Adding and removing: a removed reactor keeps its data and reactions and
; can be added again.
(list (vlr-remove r) (vlr-added-p r)) ; => (#<VLR-Command-Reactor> nil)
(vlr-reactors :vlr-command-reactor) ; => ((:VLR-COMMAND-REACTOR #<VLR-Command-Reactor>))
(list (vlr-add r) (vlr-added-p r) (vlr-data r)) ; => (#<VLR-Command-Reactor> T (1 2))
(length (cdar (vlr-reactors :vlr-command-reactor))) ; => 2
(vlr-remove-all :vlr-command-reactor) ; => ((:VLR-COMMAND-REACTOR #<VLR-Command-Reactor> #<VLR-Command-Reactor>))
(vlr-reactors :vlr-command-reactor) ; => nil

; Notification: the active document only, or all documents.
(vlr-notification r) ; => ACTIVE-DOCUMENT-ONLY
(vlr-notification (vlr-set-notification r 'all-documents)) ; => ALL-DOCUMENTS

; Object reactors watch their owners (entity names).
(setq e1 (progn (entmake '((0 . "POINT") (10 0 0 0))) (entlast)) e2 (progn (entmake '((0 . "POINT") (10 1 0 0))) (entlast)))
(setq o (vlr-object-reactor (list e1) "od" '((:vlr-modified . m)))) ; => #<VLR-Object-Reactor>
(equal (vlr-owners o) (list e1)) ; => T
(equal (vlr-owner-add o e2) e2) ; => T
(length (vlr-owners o)) ; => 2
(equal (vlr-owner-remove o e1) e1) ; => T
(equal (vlr-owners o) (list e2)) ; => T
(vlr-owner-remove o e1) ; => nil

; The errors.
(vlr-command-reactor nil '((:vlr-modified . f))) ; => ; 错误: 反应名称无效: :VLR-MODIFIED
(vlr-command-reactor nil '((:vlr-commandEnded . 5))) ; => ; 错误: 无效的反映函数名: 5
(vlr-reaction-set r ':vlr-nothing 'f) ; => ; 错误: 反应名称无效: :VLR-NOTHING
(vlr-reactors ':vlr-nothing-reactor) ; => ; 错误: 未知的反应器类型: :VLR-NOTHING-REACTOR
(vlr-set-notification r 'sometimes) ; => ; 错误: Incorrect notification value: SOMETIMES
(vlr-data "r") ; => ; 错误: 参数类型错误: VLReactor: "r"
(vlr-owners r) ; => ; 错误: 参数类型错误: 对象反应器:  #<VLR-Command-Reactor>
(vlr-reaction-names 5) ; => ; 错误: 参数类型错误: 必须是反应器对象或反应器类型关键字: 5
(vlr-object-reactor '("no") nil nil) ; => ; 错误: 参数类型错误: VLA-OBJECT "no"
(vlr-command-reactor nil) ; => ; 错误: 参数太少
(vlr-types 1) ; => ; 错误: 参数太多
; Nothing runs a callback outside an event.
(vlr-current-reaction-name) ; => nil

; A ready-made callback shows the event and the callback's arguments.
(setq tr (vlr-sysvar-reactor nil '((:vlr-sysvarChanged . vlr-trace-reaction))))
(setvar "OSMODE" 1) ; => ; 反应: :VLR-SYSVARCHANGED 参数: (#<VLR-SysVar-Reactor> ("OSMODE" T))
; .. 1
(vlr-remove tr) ; => #<VLR-SysVar-Reactor>

;; The debugger driven by scripted input: break on an error three calls
;; deep, the stack, locals in each frame, evaluation in a frame, continue
;; with a value, abort; breakpoints on a function and a line; each kind of
;; step; a watch. The program (fixtures/dbgprog.lsp) runs from its source,
;; then compiled into a module.
(load (findfile "dbgprog.lsp"))

;; --- Break on error -----------------------------------------------------------------
(ravn-debug-on-error) ; => nil
(ravn-debug-on-error T) ; => T
;; stdin: :bt
;; stdin: y
;; stdin: :up
;; stdin: :locals
;; stdin: (list x 'in-b)
;; stdin: :frame 2
;; stdin: :down 2
;; stdin: :locals
;; stdin: :frame 9
;; stdin: :cont (+ y 5)
(a 0) ; => ; 中断: 错误: 除数为零
; .. ;   位置 C dbgprog.lsp:5: (/ Y X)
; .. 调试[3]> * #0 (C 0)  dbgprog.lsp:5
; ..   #1 (B 0)  dbgprog.lsp:6
; ..   #2 (A 0)  dbgprog.lsp:7
; .. 调试[3]> 0
; .. 调试[3]> * #1 (B 0)  dbgprog.lsp:6
; .. 调试[2]>   X = 0
; .. 调试[2]> (0 IN-B)
; .. 调试[2]> * #2 (A 0)  dbgprog.lsp:7
; .. 调试[1]> * #0 (C 0)  dbgprog.lsp:5
; .. 调试[3]>   X = 0
; ..   Y = 0
; .. 调试[3]> ; 没有第 9 层调用
; .. 调试[3]>
; .. 60
;; :abort ends the program silently; a program without an error runs on
;; stdin: :abort
(list (a 0) 'never) ; => ; 中断: 错误: 除数为零
; .. ;   位置 C dbgprog.lsp:5: (/ Y X)
; .. 调试[3]> ; 已中止, 回到顶层
(a 2) ; => 30
;; :cont without a value lets the error go on as usual (*error* included)
;; stdin: :cont
(a 0) ; => ; 中断: 错误: 除数为零
; .. ;   位置 C dbgprog.lsp:5: (/ Y X)
; .. 调试[3]>
; .. ; 错误: 除数为零
; .. ; 位置: $FIXTURES/dbgprog.lsp 第 5 行
;; the end of the input aborts; errors VL-CATCH-ALL-APPLY catches do not break
(a 0) ; => ; 中断: 错误: 除数为零
; .. ;   位置 C dbgprog.lsp:5: (/ Y X)
; .. 调试[3]> ; 已中止, 回到顶层
(vl-catch-all-error-message (vl-catch-all-apply 'a '(0))) ; => "除数为零"

;; --- Breakpoints, the three steps and a watch ---------------------------------
;; stop on entry; step to the loop's body and into SQ, out of SQ back to
;; the loop, over the next call of SQ; the watch reports each change
(ravn-break 'sum-sq) ; => T
;; stdin: :locals
;; stdin: :watch total
;; stdin: :step
;; stdin: :step
;; stdin: :step
;; stdin: :step
;; stdin: :bt
;; stdin: :out
;; stdin: :next
;; stdin: *last-value*
;; stdin: :delete
;; stdin: :unwatch
;; stdin: :cont
(sum-sq '(1 2 3)) ; => ; 中断: 断点 (SUM-SQ (1 2 3))
; .. ;   位置 SUM-SQ 无源码位置
; .. 调试[1]>   LST = (1 2 3)
; ..   TOTAL = nil
; .. 调试[1]> 调试[1]> ; 单步
; .. ;   位置 SUM-SQ dbgprog.lsp:10: (SETQ TOTAL 0)
; .. 调试[1]> ; 监视 TOTAL: nil -> 0
; .. ; 单步
; .. ;   位置 SUM-SQ dbgprog.lsp:11: (FOREACH V LST (SETQ TOTAL (+ TOTAL (SQ V))))
; .. ; 上一步的值: 0
; .. 调试[1]> ; 单步
; .. ;   位置 SUM-SQ dbgprog.lsp:12: (SETQ TOTAL (+ TOTAL (SQ V)))
; .. ; 上一步的值: 0
; .. 调试[1]> ; 单步
; .. ;   位置 SQ dbgprog.lsp:8: (* N N)
; .. ; 上一步的值: 0
; .. 调试[2]> * #0 (SQ 1)  dbgprog.lsp:8
; ..   #1 (SUM-SQ (1 2 3))  dbgprog.lsp:12
; .. 调试[2]> ; 监视 TOTAL: 0 -> 1
; .. ; 单步
; .. ;   位置 SUM-SQ dbgprog.lsp:12: (SETQ TOTAL (+ TOTAL (SQ V)))
; .. ; 上一步的值: 1
; .. 调试[1]> ; 监视 TOTAL: 1 -> 5
; .. ; 单步
; .. ;   位置 SUM-SQ dbgprog.lsp:12: (SETQ TOTAL (+ TOTAL (SQ V)))
; .. ; 上一步的值: 5
; .. 调试[1]> 5
; .. 调试[1]> 调试[1]> 调试[1]>
; .. 14
;; a line breakpoint stops at every pass; a local set at the prompt stays
(ravn-break "dbgprog.lsp" 12) ; => T
;; stdin: v
;; stdin: :cont
;; stdin: :break
;; stdin: (setq total 100)
;; stdin: :cont
(sum-sq '(1 2)) ; => ; 中断: 断点 dbgprog.lsp:12
; .. ;   位置 SUM-SQ dbgprog.lsp:12: (SETQ TOTAL (+ TOTAL (SQ V)))
; .. 调试[1]> 1
; .. 调试[1]> ; 中断: 断点 dbgprog.lsp:12
; .. ;   位置 SUM-SQ dbgprog.lsp:12: (SETQ TOTAL (+ TOTAL (SQ V)))
; .. 调试[1]>   dbgprog.lsp:12
; .. 调试[1]> 100
; .. 调试[1]>
; .. 104
(ravn-unbreak "dbgprog.lsp" 12) ; => 1
(ravn-unbreak) ; => 0

;; --- The same through a compiled module ----------------------------------------
;; (a copy here: the module must not be written beside the fixture)
(vl-file-copy (findfile "dbgprog.lsp") "dbgcopy.lsp")
(vlisp-compile 'st "dbgcopy.lsp") ; => T
(load "dbgcopy.fas")
(type a) ; => SUBR
;; stdin: :bt
;; stdin: :locals
;; stdin: :up
;; stdin: x
;; stdin: :cont 7
(a 0) ; => ; 中断: 错误: 除数为零
; .. ;   位置 C dbgcopy.lsp:5
; .. 调试[3]> * #0 (C 0)  dbgcopy.lsp:5
; ..   #1 (B 0)  dbgcopy.lsp:6
; ..   #2 (A 0)  dbgcopy.lsp:7
; .. 调试[3]>   X = 0
; ..   Y = 0
; .. 调试[3]> * #1 (B 0)  dbgcopy.lsp:6
; .. 调试[2]> 0
; .. 调试[2]>
; .. 80
(ravn-break 'sq) ; => T
;; stdin: :up
;; stdin: :locals
;; stdin: :step
;; stdin: :out
;; stdin: :delete
;; stdin: :cont
(sum-sq '(1 2)) ; => ; 中断: 断点 (SQ 1)
; .. ;   位置 SQ 无源码位置
; .. 调试[2]> * #1 (SUM-SQ (1 2))  dbgcopy.lsp:12
; .. 调试[1]>   LST = (1 2)
; ..   TOTAL = 0
; .. 调试[1]> ; 单步
; .. ;   位置 SQ dbgcopy.lsp:8
; .. 调试[2]> ; 单步
; .. ;   位置 SUM-SQ dbgcopy.lsp:12
; .. 调试[1]> 调试[1]>
; .. 5
;; switched off, an error is only shown
(ravn-debug-on-error nil) ; => nil
(load (findfile "dbgprog.lsp"))
(a 0) ; => ; 错误: 除数为零
; .. ; 位置: $FIXTURES/dbgprog.lsp 第 5 行

;; Smoke test of the transcript runner and the evaluation entry: literals,
;; set-up inputs, multi-line inputs, comments and strings that look like
;; expectations, and error answers.

5 ; => 5
"a;b ; => c" ; => "a;b ; => c"
'(1 "x" 2.5 . sym) ; => (1 "x" 2.5 . SYM)
;| a block comment ; => 0 |; 6 ; => 6

(setq n 41)
(if n
    (progn 'skipped n)
    'none) ; => 41

(defun twice (x)
  ;; a comment inside an input is part of it
  ((lambda (y) y) x))
(twice "t") ; => "t"

(quote) ; => ; 错误: 语法错误
'(a . b c) ; => ; 错误: 输入的点对中含有多余的 cdrs

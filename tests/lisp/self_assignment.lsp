; A variable assigned from its own value: (setq v (1+ v)), (+ v k),
; (cdr v), (cons e v) and the like. Whoever else holds the old value keeps
; it unchanged, the shared small integers stay shared, and a rebound head
; or a value of another kind takes the ordinary way.

; --- integers
(defun count-up (v n) (repeat n (setq v (1+ v))) v)
(count-up 32765 4) ; => 32769
(count-up -32771 5) ; => -32766
(count-up 9223372036854775806 2) ; => -9223372036854775808
(defun steps (/ v) (setq v (* 1000 100)) (setq v (1+ v)) (setq v (+ v 5)) (setq v (+ 7 v)) (setq v (- v 3)) (setq v (+ v v)) (list v (setq v (- v 200000)) (eq v 20)))
(steps) ; => (200020 20 T)
(defun kept (/ v w l) (setq v (* 1000 100) w v) (setq v (1+ v)) (setq l (list v)) (setq v (+ v 1)) (list v w l))
(kept) ; => (100002 100000 (100001))
(defun to-real (/ v) (setq v 100000) (setq v (- v 99999.5)))
(to-real) ; => 0.5
(defun bad-step (/ v) (setq v "s") (setq v (1+ v)))
(bad-step) ; => ; 错误: 参数类型错误: numberp: "s"
(defun reassigned (/ v) (setq v 100000) (setq v (+ v (progn (setq v 5) 200000))))
(reassigned) ; => 300000

; --- lists
(defun walk (v / out) (while v (setq out (cons (car v) out) v (cdr v))) out)
(walk '(1 2 3 4)) ; => (4 3 2 1)
(defun tails (/ v w) (setq v (list 1 2 3) w v) (list (setq v (cdr v)) w (list v (setq v (cdr v)) v)))
(tails) ; => ((2 3) (1 2 3) ((2 3) (3) (3)))
(defun dotted (/ v) (setq v (cons 1 (cons 2 3))) (list (setq v (cdr v)) (setq v (cdr v))))
(dotted) ; => ((2 . 3) 3)
(defun past-end (/ v) (setq v (cons 1 2)) (setq v (cdr v)) (setq v (cdr v)))
(past-end) ; => ; 错误: 参数类型错误: consp 2
(defun grow (/ v w) (setq v (list 3)) (setq v (cons 2 v)) (setq w v) (setq v (cons 1 v)) (setq w (cons 0 w)) (list v w))
(grow) ; => ((1 2 3) (0 2 3))
(defun one-left (/ v) (setq v (list 1 2)) (list (setq v (cdr v)) (setq v (cdr v)) v))
(one-left) ; => ((2) nil nil)

; --- a caller's binding of the same variable
(defun inner (x) (setq x (cdr x)) (setq x (cons 0 x)) x)
(defun outer (/ x) (setq x (list 1 2 3)) (list (inner x) x))
(outer) ; => ((0 2 3) (1 2 3))

; --- the head rebound: the new definition is called
(defun uses-cdr (/ v) (setq v (list 1 2 3)) (setq v (cdr v)))
(defun uses-1+ (/ v) (setq v 100000) (setq v (1+ v)))
(uses-cdr) ; => (2 3)
(uses-1+) ; => 100001
(setq saved-cdr cdr saved-1+ 1+)
(setq cdr reverse 1+ 1-)
(uses-cdr) ; => (3 2 1)
(uses-1+) ; => 99999
(setq cdr saved-cdr 1+ saved-1+)
(uses-cdr) ; => (2 3)

; --- a list consed onto itself or onto its own tail (the storage must not
; end up holding a list over itself: the sanitizer build checks nothing leaks)
(defun onto-self (/ v w) (setq v (list 1 2)) (setq w (cdr v)) (list (cons v v) (cons w v) (setq v (cons v v))))
(onto-self) ; => (((1 2) 1 2) ((2) 1 2) ((1 2) 1 2))

;;; ent-make: make n lines in model space with ENTMAKE, line i from (i 0 0)
;;; to (i 1 0), on the new drawing the console starts with. Prints how many
;;; were made. RAVN-BENCH-N, when set by the harness, replaces n = 100000.
(defun ent-make (n / i made)
  (setq i 0 made 0)
  (while (< i n)
    (if (entmake (list '(0 . "LINE") (list 10 (float i) 0.0 0.0) (list 11 (float i) 1.0 0.0)))
      (setq made (1+ made)))
    (setq i (1+ i)))
  (itoa made))

(princ (ent-make (if ravn-bench-n ravn-bench-n 100000)))
(terpri)
(princ)

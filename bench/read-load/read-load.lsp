;;; read-load: load a generated source file of about 10 MB of setq and defun
;;; forms (made by gen.py before the timed runs; its path comes in
;;; RAVN-BENCH-FILE, set by the harness). The file sums the first element of
;;; every generated list into RL-SUM and ends by calling its last function;
;;; prints the sum and that call's result.
(setq rl-sum 0 rl-last nil)
(load ravn-bench-file)
(princ (strcat (itoa rl-sum) " " (itoa rl-last)))
(terpri)
(princ)

;; Run by leak_report.sh with --leak-report: values held by the drawing's
;; namespace are no leak; the test module's value is.
(setq kept (list 1 2 "three"))
(defun make-pair (a) (cons a (strcat "pair of " a)))
(setq pair (make-pair "x"))
(make-pair "dropped")
(arxload "libravnleaktest.so")
(princ (ravn-leaktest-hello))
(ravn-leaks)

;;; strings: n strcat appends build a string of n pieces "x0".."x9"; then a
;;; vl-string-search loop counts "x7", a vl-string-subst loop turns each "x7"
;;; into "y7" one at a time, a substr + strcase loop counts the pieces that
;;; upper-case to "Y7", and a search loop over the upper-cased whole string
;;; counts "Y7". Prints the length and the four counts.
;;; RAVN-BENCH-N replaces n = 20000.
(defun strings-bench (n / s i p cnt k m u h)
  (setq s "" i 0)
  (repeat n
    (setq s (strcat s "x" (itoa (rem i 10)))
          i (1+ i)))
  (setq cnt 0 p 0)
  (while (setq p (vl-string-search "x7" s p))
    (setq cnt (1+ cnt)
          p (+ p 2)))
  (setq k 0
        p (vl-string-search "x7" s))
  (while p
    (setq s (vl-string-subst "y7" "x7" s p)
          k (1+ k)
          p (vl-string-search "x7" s (+ p 2))))
  (setq m 0 i 1)
  (repeat n
    (if (= (strcase (substr s i 2)) "Y7") (setq m (1+ m)))
    (setq i (+ i 2)))
  (setq u (strcase s)
        h 0 p 0)
  (while (setq p (vl-string-search "Y7" u p))
    (setq h (1+ h)
          p (+ p 2)))
  (strcat (itoa (strlen s)) " " (itoa cnt) " " (itoa k) " " (itoa m) " " (itoa h)))

(princ (strings-bench (if ravn-bench-n ravn-bench-n 20000)))
(terpri)
(princ)

;;; strings.el --- string building, search, substitution, case  -*- lexical-binding: t -*-
;; n appends build a string of pieces "x0".."x9"; a string-search loop counts
;; "x7", a second loop replaces each "x7" by "y7" one at a time (substring and
;; concat), a substring + upcase loop counts the pieces that upper-case to
;; "Y7", and the upper-cased whole string is searched for "Y7". The string is
;; built the Emacs way, in a temporary buffer: linear, where repeated concat is
;; quadratic.
(defun count-from (pat s)
  (let ((c 0) (p (string-search pat s)))
    (while p
      (setq c (1+ c)
            p (string-search pat s (+ p 2))))
    c))

(defun strings-bench (n)
  (let ((s (with-temp-buffer
             (dotimes (i n)
               (insert "x" (number-to-string (% i 10))))
             (buffer-string)))
        (k 0) (m 0) p cnt)
    (setq cnt (count-from "x7" s))
    (setq p (string-search "x7" s))
    (while p
      (setq s (concat (substring s 0 p) "y7" (substring s (+ p 2)))
            k (1+ k)
            p (string-search "x7" s (+ p 2))))
    (let ((i 0))
      (dotimes (_ n)
        (when (string= (upcase (substring s i (+ i 2))) "Y7")
          (setq m (1+ m)))
        (setq i (+ i 2))))
    (format "%d %d %d %d %d" (length s) cnt k m (count-from "Y7" (upcase s)))))

(princ (format "%s\n" (strings-bench (string-to-number (or (getenv "RAVN_BENCH_N") "20000")))))

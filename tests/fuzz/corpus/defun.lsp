(defun f (x / y)
  (setq y (+ x 1.5e3 -2 32768))
  (princ "a\"b\\c\n\101\U+0041") ; note
  (list (quote a) (a . b) (c . (d e)) nil))

;; A bundle loaded into the document itself.
(setq plainvar "in the document")
(defun plain-fn () plainvar)

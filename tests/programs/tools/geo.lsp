;; Geometry helpers of the tools application.
(setq *tools-count* 0)
(defun tools-area (w h) (setq *tools-count* (1+ *tools-count*)) (* w h))

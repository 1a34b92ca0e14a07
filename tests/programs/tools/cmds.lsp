;; Commands and exported functions of the tools application.
(defun tools-room (w h) (vl-bb-set 'last-area (tools-area w h)) (list 'room w h (tools-area w h)))
(vl-doc-export 'tools-room)
(defun c:tools-count () (princ (strcat "\ncount " (itoa *tools-count*))) (princ))

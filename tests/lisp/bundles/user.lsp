;; A second bundle with a namespace of its own: it imports a function that
;; geom exports, and the host application's functions of the document.
(vl-doc-import "geom" 'geom-scale)
(defun user-scaled (x) (geom-scale x))
(defun user-arx () (vl-arx-import "libravnsample.so"))
(defun user-add (a b) (ravn-sample-add a b))
(foreach f '(user-scaled user-arx user-add) (vl-doc-export f))
"user loaded"

;; The bundle's own globals: the document's SCALE is another variable.
(setq scale 10)
(defun geom-scale (x) (* x scale))
(vl-doc-export 'geom-scale)
(setq helptext (vl-get-resource "geomhelp"))
(defun geom-help () helptext)
(vl-doc-export "geom-help")

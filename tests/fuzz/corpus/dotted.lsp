;| block
 comment |; (a b . c) '(1 . nil) ''x
(- 5) -.5 1. 1e 2a a.b

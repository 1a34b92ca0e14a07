;;; read-load: read and evaluate a generated source file of about 10 MB (path
;;; in RAVN_BENCH_FILE; made by prepare.py). primitive-load evaluates the forms
;;; as read, without compiling the file first (load would compile it).
(define rl-sum 0)
(define rl-last #f)
(primitive-load (getenv "RAVN_BENCH_FILE"))
(display rl-sum)
(display " ")
(display rl-last)
(newline)

;;; read-load.el --- load a generated 10 MB source file  -*- lexical-binding: t -*-
;; The path comes in RAVN_BENCH_FILE (made by prepare.py); the file is source,
;; read and evaluated by load.
(defvar rl-sum 0)
(defvar rl-last nil)
(load (getenv "RAVN_BENCH_FILE") nil t t)
(princ (format "%d %d\n" rl-sum rl-last))

;; Host application modules: ARXLOAD, ARXUNLOAD and ARX, and the functions
;; of the sample module (examples/ravnsample), whose arguments and results
;; cross between LISP and the module as value chains. The module lies beside
;; the runner, where the host looks for modules named without a folder.

;; Loading, and its failures.
(arx) ; => nil
(arxload "nosuch-module.so") ; => ; 错误: ARXLOAD 失败
(arxload "nosuch-module.so" 'failed) ; => FAILED
(arxload 5) ; => ; 错误: 参数类型错误: stringp 5
(arxload) ; => ; 错误: 参数太少
(arxload "a" 1 2) ; => ; 错误: 参数太多
;; Libraries the program holds already are not applications.
(arxload "libznlsp.so") ; => ; 错误: ARXLOAD 失败
(arxload "libravnhost.so") ; => ; 错误: ARXLOAD 失败
(arxload "libravnsample.so") ; => "libravnsample.so"
(arxload "libravnsample.so" 'again) ; => AGAIN
(arx) ; => ("libravnsample.so")
(arx 1) ; => ; 错误: 参数太多
(type ravn-sample-add) ; => SUBR

;; Arguments in, results out.
(ravn-sample-add 1 2 3) ; => 6
(ravn-sample-add 1 2.5) ; => 3.5
(ravn-sample-add 2147483647 1) ; => 2.14748e+09
; sums past the 64-bit integer range go on as reals, in either direction
(ravn-sample-add 9223372036854775807 1) ; => 9.22337e+18
(ravn-sample-add -9223372036854775807 -2 -1) ; => -9.22337e+18
(ravn-sample-add) ; => 0
(ravn-sample-add 1 "x") ; => ; 错误: ADS 请求错误
(mapcar 'ravn-sample-add '(1 2) '(10 20)) ; => (11 22)

;; Values of every kind cross both ways unchanged (points as reals).
(ravn-sample-echo 5) ; => 5
(ravn-sample-echo -70000) ; => -70000
(ravn-sample-echo 5000000000) ; => 5000000000
(ravn-sample-echo 2.5) ; => 2.5
(ravn-sample-echo "文字 \"q\"") ; => "文字 \"q\""
(ravn-sample-echo "") ; => ""
(ravn-sample-echo nil) ; => nil
(ravn-sample-echo T) ; => T
(ravn-sample-echo '(1 . 2)) ; => (1 . 2)
(ravn-sample-echo '(1 2 . 3)) ; => (1 2 . 3)
(ravn-sample-echo '(1 "a" (2 (3 . 4)) nil)) ; => (1 "a" (2 (3 . 4)) nil)
(ravn-sample-echo '((0 . "LINE") (8 . "0") (62 . 1) (10 1.0 2.0 3.0))) ; => ((0 . "LINE") (8 . "0") (62 . 1) (10 1.0 2.0 3.0))
(ravn-sample-echo '(1 2)) ; => (1.0 2.0)
(ravn-sample-echo '(1 2 3)) ; => (1.0 2.0 3.0)
(ravn-sample-echo 1 "two" 3.0) ; => (1 "two" 3.0)
(ravn-sample-echo (ravn-sample-kinds "ename")) ; => <图元名: 2a>
(ravn-sample-echo 'sym) ; => ; 错误: 无效的数据类型或数据溢出: SYM
(ravn-sample-echo '(1 sym)) ; => ; 错误: 无效的数据类型或数据溢出: (1 SYM)

;; Results made by the module, one ret... operation each.
(ravn-sample-kinds) ; => (7 100000 5000000000 2.5 "文字 \"q\"" (1.0 2.0 3.0) (4.5 5.5) <图元名: 1234> nil T (1 . "pair") nil)
(ravn-sample-kinds "int") ; => -42
(type (ravn-sample-kinds "int")) ; => INT
(ravn-sample-kinds "real") ; => 0.25
(ravn-sample-kinds "str") ; => "from the module"
(ravn-sample-kinds "point") ; => (1.0 -2.0 3.5)
(ravn-sample-kinds "ename") ; => <图元名: 2a>
(ravn-sample-kinds "pickset") ; => <Selection set: 2a>
(ravn-sample-kinds "t") ; => T
(ravn-sample-kinds "nil") ; => nil
(ravn-sample-kinds "void") ; =>
(list (ravn-sample-kinds "void")) ; => ()
(ravn-sample-kinds "other") ; => ; 错误: ADS 请求错误

;; The module calls LISP back; LISP errors come back as themselves.
(defun twice (x) (* 2 x))
(ravn-sample-call "twice" 21) ; => 42
(ravn-sample-call "TWICE" 2.5) ; => 5.0
(ravn-sample-call "list" '(1 . 2) "b" '(3 4 . 5)) ; => ((1 . 2) "b" (3 4 . 5))
(ravn-sample-call "ravn-sample-add" 4 5) ; => 9
(ravn-sample-call "car" 5) ; => ; 错误: 参数类型错误: consp 5
(ravn-sample-call "twice") ; => ; 错误: 参数太少
(ravn-sample-call "no-such-function") ; => ; 错误: ADS 请求错误
(ravn-sample-call "ravn-sample-fail") ; => ; 错误: ADS 请求错误
(ravn-sample-fail) ; => ; 错误: ADS 请求错误
(vl-catch-all-error-message (vl-catch-all-apply 'ravn-sample-call '("car" 5))) ; => "参数类型错误: consp 5"

;; Variables read and set by the module.
(setq v '(4 . 5))
(ravn-sample-get "v") ; => (4 . 5)
(ravn-sample-get "never-set") ; => nil
(ravn-sample-set "shared" '(1 "x" (2 . 3))) ; => T
shared ; => (1 "x" (2 . 3))
(ravn-sample-set "shared" 7.5) ; => T
shared ; => 7.5

;; A code served by the module's dispatcher rather than a handler of its own.
(ravn-sample-code) ; => 7

;; Unloading: the functions stay, but no longer reach the module.
(arxunload "nosuch") ; => ; 错误: ARXUNLOAD 失败: nosuch
(arxunload "nosuch" nil) ; => nil
(arxunload 'x) ; => ; 错误: 参数类型错误: stringp X
(arxunload "LIBRAVNSAMPLE") ; => "LIBRAVNSAMPLE"
(arx) ; => nil
(ravn-sample-add 1) ; => ; 错误: ADS 请求错误
(arxload "libravnsample") ; => "libravnsample"
(ravn-sample-add 1 1) ; => 2

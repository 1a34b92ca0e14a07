# Top-level driver: `make run` and `make test` do all set-up on a fresh machine.
BUILD      ?= build
SAN_BUILD  ?= build-san
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME  ?= 60
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
CMAKE_GEN  := -G Ninja

.PHONY: all setup build run install test test-fast test-san fuzz bench bench-quick clean

all: build

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Quiet when everything is up to date: the build tool's output is shown only
# when it has something to say (a warning, an error), never its "no work".
run: setup
	@cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@out=$$(cmake --build $(BUILD) -j $(JOBS) -- --quiet 2>&1) || { printf '%s\n' "$$out"; exit 1; }; \
	  printf '%s\n' "$$out" | grep -v -e '^ninja: no work to do\.$$' -e '^$$' || true
	@./$(BUILD)/ravn

# The console, the engine module, the host library and the sample module
# under $(PREFIX)/lib/ravn, with $(PREFIX)/bin/ravn linking to the console.
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# Every test of the optimised build, then the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer.
test: test-fast test-san fuzz bench-quick

test-fast: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-san: setup
	@cmake -S . -B $(SAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DRAVN_SANITIZE=ON >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)
	@ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)

# The fuzz targets (the LISP reader, the drawing-file reader, typed input,
# the compiled-module loader, the bundle reader), built with clang, run from
# their committed seed corpora within one time budget, FUZZ_TIME seconds
# shared equally (new inputs found stay in the build folder).
FUZZ_TARGETS := reader_fuzz:tests/fuzz/corpus dxf_fuzz:tests/fuzz/dxf_corpus input_fuzz:tests/fuzz/input_corpus \
  fas_fuzz:tests/fuzz/fas_corpus vlx_fuzz:tests/fuzz/vlx_corpus
fuzz: setup
	@cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DRAVN_FUZZ=ON -DRAVN_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(foreach t,$(FUZZ_TARGETS),$(firstword $(subst :, ,$(t))))
	@share=$$(( $(FUZZ_TIME) / $(words $(FUZZ_TARGETS)) )); [ $$share -ge 1 ] || share=1; \
	for t in $(FUZZ_TARGETS); do \
	  name=$${t%%:*}; seeds=$${t#*:}; \
	  mkdir -p $(FUZZ_BUILD)/corpus-$$name; \
	  ./$(FUZZ_BUILD)/$$name $(FUZZ_BUILD)/corpus-$$name $$seeds -max_total_time=$$share \
	    -max_len=4096 -timeout=10 -artifact_prefix=$(FUZZ_BUILD)/$$name- >$(FUZZ_BUILD)/$$name.log 2>&1 \
	    || { tail -n 60 $(FUZZ_BUILD)/$$name.log; echo "fuzz: $$name failed (log: $(FUZZ_BUILD)/$$name.log)"; exit 1; }; \
	  echo "fuzz $$name: $$(grep -E '^Done [0-9]+ runs' $(FUZZ_BUILD)/$$name.log)"; \
	done

bench: build
	@bash bench/run.sh $(if $(QUICK),--quick,)

# One run of every benchmark at a small size: the console's answers checked.
bench-quick: build
	@bash bench/run.sh --quick

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD)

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

# The reader's fuzz target, built with clang, run for a bounded time from the
# committed seed corpus (new inputs it finds stay in the build folder).
fuzz: setup
	@cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DRAVN_FUZZ=ON -DRAVN_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target reader_fuzz
	@mkdir -p $(FUZZ_BUILD)/corpus
	@./$(FUZZ_BUILD)/reader_fuzz $(FUZZ_BUILD)/corpus tests/fuzz/corpus -max_total_time=$(FUZZ_TIME) \
	  -max_len=4096 -timeout=10 -artifact_prefix=$(FUZZ_BUILD)/ >$(FUZZ_BUILD)/fuzz.log 2>&1 \
	  || { tail -n 60 $(FUZZ_BUILD)/fuzz.log; echo "fuzz: failed (log: $(FUZZ_BUILD)/fuzz.log)"; exit 1; }
	@echo "fuzz: $$(grep -E '^Done [0-9]+ runs' $(FUZZ_BUILD)/fuzz.log)"

bench: build
	@bash bench/run.sh $(if $(QUICK),--quick,)

# One run of every benchmark at a small size: the console's answers checked.
bench-quick: build
	@bash bench/run.sh --quick

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD)

# Top-level driver: `make run` and `make test` do all set-up on a fresh machine.
BUILD      ?= build
SAN_BUILD  ?= build-san
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: all setup build run test test-fast test-san bench clean

all: build

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@./$(BUILD)/ravn

# Every test of the optimised build, then the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer.
test: test-fast test-san

test-fast: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-san: setup
	@cmake -S . -B $(SAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DRAVN_SANITIZE=ON >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)
	@ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)

bench: build
	@bash bench/run.sh $(if $(QUICK),--quick,)

clean:
	rm -rf $(BUILD) $(SAN_BUILD)

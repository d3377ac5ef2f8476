# The two commands of the project: 'make run' and 'make test'. Both set up the machine, configure
# and build first. SANITIZE=1 builds and tests with AddressSanitizer and UndefinedBehaviorSanitizer.

JOBS ?= $(shell nproc)
ifeq ($(SANITIZE),1)
BUILD ?= build-asan
CMAKE_FLAGS += -DZQ_SANITIZE=ON -DZQ_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
# Leaks inside the system's own libraries that no code of ours holds (each entry says why).
export LSAN_OPTIONS ?= suppressions=$(CURDIR)/scripts/lsan-suppressions.txt
else
BUILD ?= build
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=Debug
endif

.PHONY: all deps configure build test run bench clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

run: build
	@bash scripts/run-example.sh $(BUILD)

bench: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
	@cmake --build build-bench -j $(JOBS) --target zq_bench zq_worker_bench zqlang
	@./build-bench/bench/zq_bench
	@bash bench/interpreter/run.sh build-bench
	@bash bench/workers/run.sh build-bench

clean:
	rm -rf build build-asan build-bench

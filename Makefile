# Two commands: `make run` builds and starts the program, `make test` builds and runs the tests.
BUILD ?= build
JOBS ?= $(shell nproc)
# CI builds with WERROR=ON: a new warning fails the run.
WERROR ?= OFF

.PHONY: run test build deps test-deps bench sanitize fuzz format-check clean

run: deps build
	cd $(BUILD)/bin && ./vantrel

test: test-deps build
	scripts/run-tests.sh $(BUILD)

build:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

deps:
	scripts/install-deps.sh

test-deps:
	scripts/install-deps.sh --test

bench: test-deps build
	scripts/run-bench.sh $(BUILD)

sanitize: test-deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON -DVANTREL_BENCH=OFF -DVANTREL_WERROR=$(WERROR)
	cmake --build build-asan -j $(JOBS)
	scripts/run-tests.sh build-asan -LE long

fuzz: test-deps
	fuzz/run.sh 60

format-check: test-deps
	scripts/check-format.sh

clean:
	rm -rf $(BUILD) build-asan

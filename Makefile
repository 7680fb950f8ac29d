# Two commands: `make run` builds and starts the program, `make test` builds and runs the tests.
BUILD ?= build
JOBS ?= $(shell nproc)
# CI builds with WERROR=ON: a new warning fails the run.
WERROR ?= OFF

# The Debian package is built apart, laid out for /usr with Debian's hardening flags.
PACKAGE_BUILD ?= $(BUILD)-package

.PHONY: run test build deps test-deps bench sanitize fuzz format-check clean package package-check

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

package: test-deps
	flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$$1"; }; \
	  cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_PACKAGE=ON \
	  -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF -DVANTREL_WERROR=$(WERROR) \
	  -DCMAKE_CXX_FLAGS="$$(flags CXXFLAGS) $$(flags CPPFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$$(flags LDFLAGS)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$$(flags LDFLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$$(flags LDFLAGS)"
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB

# The package checked and then run from a read-only unpacked copy (needs `make build` for the
# seeding tool).
package-check: package build
	scripts/test-session.sh bash tests/e2e/package.sh $(PACKAGE_BUILD) $(BUILD)/tests/bin/vantrel-seed

clean:
	rm -rf $(BUILD) $(PACKAGE_BUILD) build-asan

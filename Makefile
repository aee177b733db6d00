# Korvel Brisk Trim: `make run` installs what is missing, builds and starts the editor;
# `make test` installs, builds and runs every kind of test.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# The compiler cache names the files of this tree relative to it and leaves the build folder out of
# its keys, so a clone in another folder (a CI checkout) finds what an earlier build here compiled
# (whose debug information then names that build's folder).
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= true

.PHONY: all bootstrap configure build run test test-native test-asan test-unit test-browser test-app lint check-format bench clean camera-demo

all: build

bootstrap:
	scripts/bootstrap

# Only the build that `make test` makes lets the environment name a test update signing key (its app
# tests install a signed update with a key made at test time); `make build` and `make run` turn it off.
UPDATE_TEST_KEYS ?= OFF
test: UPDATE_TEST_KEYS = ON

configure: bootstrap
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKORVEL_UPDATE_TEST_KEYS=$(UPDATE_TEST_KEYS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	scripts/run-editor $(BUILD)

test: build
	scripts/test-all $(BUILD)

test-native:
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The parser and protocol tests under AddressSanitizer + UBSan (the `asan` preset, in build-asan/).
test-asan: bootstrap
	scripts/test-asan

# lint: ESLint, the floors of the page code (dependency-cruiser) and Stylelint; check-format: C/C++
# against .clang-format and TS/TSX/CSS against Prettier.
lint: bootstrap
	scripts/check-format lint

check-format: bootstrap
	scripts/check-format format

test-unit:
	npx vitest run

test-browser:
	KORVEL_BUILD_DIR=$(abspath $(BUILD)) npx vitest run --config e2e/vitest.browser.config.ts

test-app:
	KORVEL_BUILD_DIR=$(abspath $(BUILD)) scripts/with-display npx vitest run --config e2e/vitest.app.config.ts --exclude e2e/app/lunaCamera.test.ts
	KORVEL_BUILD_DIR=$(abspath $(BUILD)) scripts/in-private-network scripts/with-display npx vitest run --config e2e/vitest.app.config.ts e2e/app/lunaCamera.test.ts

# The editor beside a stand-in Luna Ultra camera in a private network namespace.
camera-demo: build
	scripts/camera-demo $(BUILD)

bench: build
	scripts/run-benchmarks $(BUILD)

clean:
	rm -rf $(BUILD) build-asan

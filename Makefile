# Front door: `make` builds, `make test` builds and runs every test, `make demo` runs the
# tool on the bundled example. Everything builds under build/ (build-asan/ for the sanitizers).
# `make windows` cross-builds build-windows/tevtool.exe; `make test-windows` tests it under wine.
BUILD     ?= build
ASAN      ?= build-asan
WINBUILD  ?= build-windows
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKEARGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

WINARGS   ?= -DCMAKE_BUILD_TYPE=Release

.PHONY: all deps configure build tool test test-asan bench demo clean windows test-windows

all: build

deps:
	@sh tools/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) $(CMAKEARGS) >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

tool: configure
	cmake --build $(BUILD) -j $(JOBS) --target tevtool

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DTEV_SANITIZE=ON >/dev/null
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD) $(CMAKEARGS) -DTEV_BENCH=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	$(BUILD)/bench/tevtool_bench
	sh bench/tool_bench.sh $(BUILD)/tevtool 8 20000

demo: tool
	@sh tools/demo.sh $(BUILD)/tevtool

# The Windows exe, cross-built with mingw-w64 and statically linked.
windows:
	@sh tools/install-deps.sh windows
	cmake -S . -B $(WINBUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake $(WINARGS) >/dev/null
	cmake --build $(WINBUILD) -j $(JOBS) --target tevtool

# The Windows unit tests under wine64, and the example compared with the Linux tool's results.
test-windows: windows tool
	cmake --build $(WINBUILD) -j $(JOBS)
	sh tools/test-windows.sh $(BUILD)/tevtool $(WINBUILD)

clean:
	rm -rf $(BUILD) $(ASAN) $(WINBUILD)

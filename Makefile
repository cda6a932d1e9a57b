# Front door: `make` builds, `make test` builds and runs every test, `make demo` runs the
# tool on the bundled example, `make bench` runs the benchmarks, `make fuzz` builds the fuzz
# targets. Everything builds under build/ (build-asan/ for the sanitizers, build-fuzz/ for the
# fuzz targets, made with clang). `make windows` cross-builds build-windows/tevtool.exe;
# `make test-windows` tests it under wine64. `make dist` packs the release into dist/;
# `make install` and `make uninstall` put the tool, its man page and its bash completion
# under PREFIX (inside DESTDIR when set) and take them away again.
BUILD     ?= build
ASAN      ?= build-asan
FUZZ      ?= build-fuzz
WINBUILD  ?= build-windows
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKEARGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Corpus sizes and timed runs of `make bench` (small, medium, large or NAME:TABLES:KEYS).
BENCH_SIZES ?= small,medium,large
BENCH_RUNS ?= 3

WINARGS   ?= -DCMAKE_BUILD_TYPE=Release

VERSION   := $(shell cat VERSION)
DIST      ?= dist
DISTBUILD ?= build-dist
DISTWINBUILD ?= build-dist-windows
# The released programs carry no path of this machine and, through the compiler, the last
# commit's time in their banner instead of the build's.
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null || echo 0)
DISTARGS  = -DCMAKE_BUILD_TYPE=Release -DTEV_TESTS=OFF \
            -DCMAKE_CXX_FLAGS=-ffile-prefix-map=$(CURDIR)/=

PREFIX    ?= /usr/local
DESTDIR   ?=
INSTALLED  = $(DESTDIR)$(PREFIX)/bin/tevtool \
             $(DESTDIR)$(PREFIX)/share/man/man1/tevtool.1 \
             $(DESTDIR)$(PREFIX)/share/bash-completion/completions/tevtool

.PHONY: all deps configure build tool test test-asan bench demo fuzz fuzz-smoke clean windows \
        test-windows dist install uninstall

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
	cd $(ASAN) && ASAN_OPTIONS=detect_stack_use_after_return=1 ctest --output-on-failure -j $(JOBS)

bench: deps
	@sh tools/install-deps.sh bench
	cmake -S . -B $(BUILD) $(CMAKEARGS) -DTEV_BENCH=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	$(BUILD)/bench/tevtool_bench
	bash bench/corpus_bench.sh $(BUILD)/tevtool $(BUILD)/benchwork --sizes $(BENCH_SIZES) --runs $(BENCH_RUNS)

fuzz:
	@sh tools/install-deps.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEV_FUZZ=ON \
		-DTEV_TESTS=OFF >/dev/null
	cmake --build $(FUZZ) -j $(JOBS) --target fuzz

fuzz-smoke: fuzz
	sh tools/fuzz-smoke.sh $(FUZZ)

# The demo builds the tool quietly (its build log is shown only when the build fails), so
# that it prints the tool's runs alone.
demo: deps
	@cmake -S . -B $(BUILD) $(CMAKEARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target tevtool >$(BUILD)/demo-build.log 2>&1 || \
		{ cat $(BUILD)/demo-build.log; exit 1; }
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

# The release, built afresh from the sources in build folders of its own: the Linux program
# with the C++ runtime linked in (it runs on any glibc as old as this machine's), the Windows
# exe, and the two packages of tools/dist.sh.
dist: export SOURCE_DATE_EPOCH := $(SOURCE_DATE_EPOCH)
dist:
	@sh tools/install-deps.sh windows
	@sh tools/install-deps.sh dist
	rm -rf $(DISTBUILD) $(DISTWINBUILD)
	cmake -S . -B $(DISTBUILD) $(DISTARGS) \
		-DCMAKE_EXE_LINKER_FLAGS="-static-libstdc++ -static-libgcc" >/dev/null
	cmake --build $(DISTBUILD) -j $(JOBS) --target tevtool
	cmake -S . -B $(DISTWINBUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
		$(DISTARGS) >/dev/null
	cmake --build $(DISTWINBUILD) -j $(JOBS) --target tevtool
	sh tools/dist.sh $(DISTBUILD)/tevtool $(DISTWINBUILD)/tevtool.exe $(DIST)

# Installs what `make` built. Each file is copied whole by install(1); where PREFIX cannot be
# written, install's own error stops make, and `make uninstall` removes whatever got there.
install: tool
	install -d $(DESTDIR)$(PREFIX)/bin $(DESTDIR)$(PREFIX)/share/man/man1 \
		$(DESTDIR)$(PREFIX)/share/bash-completion/completions
	install -m 755 $(BUILD)/tevtool $(DESTDIR)$(PREFIX)/bin/tevtool
	install -m 644 docs/tevtool.1 $(DESTDIR)$(PREFIX)/share/man/man1/tevtool.1
	install -m 644 tools/tevtool.bash-completion \
		$(DESTDIR)$(PREFIX)/share/bash-completion/completions/tevtool

# Removes exactly the files that `make install` installs; the folders stay, since others may
# use them.
uninstall:
	rm -f $(INSTALLED)

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ) $(WINBUILD) $(DISTBUILD) $(DISTWINBUILD) $(DIST)

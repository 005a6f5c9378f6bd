# Front door: `make run` builds and starts the emulator on the default image, `make test` builds
# and runs every test (optimised, then under AddressSanitizer and UndefinedBehaviorSanitizer, then
# a bounded fuzzing run), `make deps` installs the Debian packages they need.

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
PACKAGES := cmake make g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev googletest \
	libbenchmark-dev libsdl2-dev pkg-config pasmo xvfb xauth openbox wmctrl xdotool imagemagick \
	x11-utils x11-xkb-utils xkb-data weston dbus-x11 dbus-daemon binutils python3 strace

.PHONY: all run test deps release asan fuzz bench clean

all: release

deps:
	@missing=$$(for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

release: deps
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS)

asan: deps
	cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMBREK_SANITIZE=ON
	cmake --build build/asan -j $(JOBS)

fuzz: deps
	CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMBREK_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) cmake --build build/fuzz --target run-fuzzers

run: release
	./build/release/image/lumbrek-testcard

test: release asan
	cd build/release && ctest --output-on-failure -j $(JOBS)
	cd build/asan && ctest --output-on-failure -j $(JOBS)
	$(MAKE) fuzz

bench: release
	for b in build/release/bench/bench_*; do $$b; done

clean:
	rm -rf build

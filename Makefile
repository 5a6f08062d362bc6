# The two commands every user needs: `make run` and `make test`. Both install what is missing.
SHELL := /bin/bash
BUILD := build
GENERATOR := -G Ninja
JOBS ?= $(shell nproc)

# Debian packages needed to build, run and test; bench and fuzz add their own below.
PACKAGES := build-essential cmake ninja-build pkg-config qt6-base-dev qt6-qpa-plugins libssl-dev \
            libgtest-dev libgmock-dev libcpp-httplib-dev zlib1g-dev p7zip-full fonts-dejavu-core \
            libinih-dev locales libcsv-dev libarchive-dev desktop-file-utils appstream dpkg-dev lintian
BENCH_PACKAGES := libbenchmark-dev curl xvfb xdotool imagemagick x11-utils python3
FUZZ_PACKAGES := clang libclang-rt-14-dev

.PHONY: run test build demo demo-copy demo-package demo-stage package bench fuzz deps bench-deps fuzz-deps package-deps format clean

define install_missing
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed$$' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:" $$missing; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null || exit 1; \
	  else \
	    echo "Missing packages. Install them with:"; \
	    echo "  sudo apt-get install -y" $$missing; \
	    exit 1; \
	  fi; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES))

build: deps
	cmake -S . -B $(BUILD)/release $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLMARK_WERROR=ON >/dev/null
	cmake --build $(BUILD)/release -j $(JOBS)

# The whole program on this machine without internet: a build whose search engine, news service
# and update server are vellmark-devserver on DEMO_PORT, and a copy branded from demo/brand in
# build/demo. The brand's loopback news address is pointed at DEMO_PORT. The update server offers
# the demo build at DEMO_UPDATE_VERSION, signed with the demo key of demo/. `make demo` is another
# name for it; `make build` builds the program that talks to the real services.
DEMO_PORT ?= 8087
DEMO_BUILD := $(BUILD)/demo-build
DEMO_DIR := $(BUILD)/demo
DEMO_UPDATE_VERSION := 2.1

demo-copy: deps
	cmake -S . -B $(DEMO_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLMARK_WERROR=ON \
	  -DVELLMARK_SEARCH_HOST=127.0.0.1:$(DEMO_PORT) -DVELLMARK_IMAGE_PREFIX=http://images.google \
	  -DVELLMARK_UPDATE_BASE_URL=http://127.0.0.1:$(DEMO_PORT)/liveupdate/vellmark/ \
	  -DVELLMARK_UPDATE_PUBLIC_KEY=$$(cat demo/update-key.pub) -DVELLMARK_DEMO_UPDATE_VERSION=$(DEMO_UPDATE_VERSION) >/dev/null
	cmake --build $(DEMO_BUILD) -j $(JOBS) --target vellmark vellmark-updater vellmark-tool vellmark-devserver \
	  vellmark-demo-$(DEMO_UPDATE_VERSION) vellmark-updater-demo-$(DEMO_UPDATE_VERSION)
	rm -rf $(DEMO_DIR) $(DEMO_BUILD)/brand $(DEMO_BUILD)/update
	cp -R demo/brand $(DEMO_BUILD)/brand
	sed -i 's#http://127\.0\.0\.1:[0-9]*/#http://127.0.0.1:$(DEMO_PORT)/#g' $(DEMO_BUILD)/brand/settings.txt
	$(DEMO_BUILD)/tools/vellmark-tool make-copy $(DEMO_BUILD)/brand $(DEMO_DIR) >/dev/null
	$(DEMO_BUILD)/tools/vellmark-tool make-update --key demo/update-key.pem --version $(DEMO_UPDATE_VERSION) \
	  $(DEMO_BUILD)/demo-update/$(DEMO_UPDATE_VERSION) $(DEMO_BUILD)/update >/dev/null

# The services stay up while a program of the demo copy runs: Check Updates closes the program and
# its updater, then the new program, go on using them.
run: demo-copy
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "The demo copy is ready in $(DEMO_DIR), but vellmark needs a graphical display (DISPLAY or WAYLAND_DISPLAY is unset); run it under a virtual one with: xvfb-run -a make run"; \
	  exit 1; \
	fi
	@log=$(DEMO_BUILD)/devserver.log; \
	$(DEMO_BUILD)/tools/vellmark-devserver --port $(DEMO_PORT) --idle-seconds 7200 --update-dir $(DEMO_BUILD)/update \
	  >$$log.port 2>$$log & devserver=$$!; \
	trap 'kill $$devserver 2>/dev/null; wait $$devserver 2>/dev/null' EXIT; \
	for i in $$(seq 100); do grep -q '^listening on' $$log.port && break; kill -0 $$devserver 2>/dev/null || break; sleep 0.1; done; \
	if ! grep -q '^listening on' $$log.port; then \
	  cat $$log; echo "vellmark-devserver did not start on port $(DEMO_PORT); pick another with: make run DEMO_PORT=N"; exit 1; \
	fi; \
	echo "Demo services on http://127.0.0.1:$(DEMO_PORT)/ (requests are logged in $$log); the keywords empty and fail show a search without results and one that fails."; \
	$(DEMO_DIR)/vellmark; \
	while ls -l /proc/[0-9]*/exe 2>/dev/null | grep -Eq ' -> $(abspath $(BUILD))/(demo|\.demo\.vellmark-update)/'; do sleep 1; done

demo: run

# The demo copy as a reseller's Debian package (build/forum-finder-demo_<version>_amd64.deb), and
# the stage alone, in the foreground, for a copy installed from it.
demo-package: demo-copy
	$(DEMO_BUILD)/tools/vellmark-tool make-copy --deb $(DEMO_BUILD)/brand $(BUILD) --program $(DEMO_BUILD)/app/vellmark

demo-stage: demo-copy
	$(DEMO_BUILD)/tools/vellmark-devserver --port $(DEMO_PORT) --idle-seconds 7200 --update-dir $(DEMO_BUILD)/update

# The Debian package of the program as the publisher ships it, built with Debian's hardening flags
# and checked by lintian: build/vellmark_<version>_amd64.deb. An add-on program's folder in /opt is
# the one thing lintian is told to accept. UPDATE_PUBLIC_KEY is the publisher's update key (the
# Base64 that `vellmark-tool update-key new` writes); without it the updater refuses every update.
UPDATE_PUBLIC_KEY ?=
PACKAGE_BUILD := $(BUILD)/package
PACKAGE_PACKAGES := dpkg-dev lintian
package: package-deps
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cmake -S . -B $(PACKAGE_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=None -DVELLMARK_TESTS=OFF -DVELLMARK_WERROR=ON \
	  -DCMAKE_INSTALL_PREFIX=/usr -DVELLMARK_UPDATE_PUBLIC_KEY=$(UPDATE_PUBLIC_KEY) \
	  -DCMAKE_C_FLAGS="$$(dpkg-buildflags --get CFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" >/dev/null
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack >/dev/null
	cp $(PACKAGE_BUILD)/vellmark_*_amd64.deb $(BUILD)/
	lintian --suppress-tags dir-or-file-in-opt --fail-on error,warning $(BUILD)/vellmark_*_amd64.deb
	@ls $(BUILD)/vellmark_*_amd64.deb

package-deps: deps
	$(call install_missing,$(PACKAGE_PACKAGES))

# Every test: the full build, then the core library and its tests again under ASan and UBSan.
test: build
	cd $(BUILD)/release && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(BUILD)/asan $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DVELLMARK_CORE_ONLY=ON \
	  -DVELLMARK_SANITIZE=ON -DVELLMARK_WERROR=ON >/dev/null
	cmake --build $(BUILD)/asan -j $(JOBS)
	cd $(BUILD)/asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

bench-deps: deps
	$(call install_missing,$(BENCH_PACKAGES))

bench: bench-deps
	cmake -S . -B $(BUILD)/bench $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DVELLMARK_CORE_ONLY=ON -DVELLMARK_BENCH=ON >/dev/null
	cmake --build $(BUILD)/bench -j $(JOBS)
	cmake --build $(BUILD)/bench --target run-benchmarks

# How long a key typed into the keyword box takes to show while a result page's download stalls,
# next to the idle figure: a real X window under Xvfb, against a local engine that never answers.
.PHONY: typing-latency
typing-latency: bench-deps
	BUILD_DIR=$(CURDIR)/$(BUILD)/typing-latency bench/typing-latency.sh

fuzz-deps: deps
	$(call install_missing,$(FUZZ_PACKAGES))

# Each fuzz target runs for FUZZ_SECONDS (default 60) under ASan.
FUZZ_SECONDS ?= 60
fuzz: fuzz-deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)/fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVELLMARK_CORE_ONLY=ON -DVELLMARK_FUZZ=ON -DFUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	cmake --build $(BUILD)/fuzz -j $(JOBS) --target run-fuzzers

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)

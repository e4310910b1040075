# The two commands a person needs: `make run` and `make test`. Both install any missing
# Debian packages first (scripts/install-deps.sh), then configure and build.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
TOOLS_DIR ?= build-tools
BUILD_TYPE ?= RelWithDebInfo
# CI treats warnings as errors.
WERROR := $(if $(CI),ON,OFF)

.PHONY: all deps build run test test-sanitize frames clean

all: build

deps:
	@sh scripts/install-deps.sh

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKERROWIND_WERROR=$(WERROR)

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR)

# Without a display the viewer says so in one line and exits non-zero.
run: build
	./$(BUILD_DIR)/kerrowind

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure

# The unit tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKERROWIND_SANITIZE=ON -DKERROWIND_WERROR=$(WERROR)
	cmake --build $(SANITIZE_DIR)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -L unit

# Renders frames/frame_00.jpg ... frame_23.jpg and docs/contact-sheet.png again.
frames: deps
	cmake -S . -B $(TOOLS_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKERROWIND_BUILD_TOOLS=ON -DKERROWIND_BUILD_TESTS=OFF
	cmake --build $(TOOLS_DIR) --target render_frames
	$(TOOLS_DIR)/tools/render_frames/render_frames frames docs/contact-sheet.png

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(TOOLS_DIR)

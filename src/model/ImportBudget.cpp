#include "model/ImportBudget.h"

#include <cstdlib>
#include <malloc.h>

namespace {
// Plain data with constant initialisation: reading it inside operator new allocates nothing.
struct ThreadBudget {
    bool armed;
    bool exceeded;
    std::size_t limit;
    std::size_t held; // bytes allocated while armed and not yet freed, as malloc sized them
    std::size_t peak;
};
thread_local ThreadBudget budget = {false, false, 0, 0, 0};

void* allocate(std::size_t size) {
    if (size == 0) {
        size = 1;
    }
    // malloc may round a block up, so what is held can pass the limit by a few bytes.
    if (budget.armed && (budget.held >= budget.limit || size > budget.limit - budget.held)) {
        budget.exceeded = true;
        throw ImportTooLarge();
    }
    void* block = nullptr;
    while ((block = std::malloc(size)) == nullptr) {
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
    if (budget.armed) {
        budget.held += malloc_usable_size(block);
        budget.peak = budget.held > budget.peak ? budget.held : budget.peak;
    }
    return block;
}

void release(void* block) noexcept {
    if (block == nullptr) {
        return;
    }
    if (budget.armed) {
        // A block from before the budget was armed can be freed during it: never go below 0.
        const std::size_t size = malloc_usable_size(block);
        budget.held = size < budget.held ? budget.held - size : 0;
    }
    std::free(block);
}

void* allocateOrNull(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
} // namespace

const char* ImportTooLarge::what() const noexcept {
    return "the file needs more memory than a model may take";
}

ImportBudget::ImportBudget(std::size_t limitBytes) {
    budget = {true, false, limitBytes, 0, 0};
}

ImportBudget::~ImportBudget() {
    budget.armed = false;
}

bool ImportBudget::exceeded() const {
    return budget.exceeded;
}

std::size_t ImportBudget::peakBytes() const {
    return budget.peak;
}

// The whole family is replaced, so that every block is taken and given back by malloc and free
// (the address sanitizer checks that the two sides match). Over-aligned forms keep the library's.
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    release(block);
}

#pragma once
// A bound on the memory one model import may hold. The importer allocates through the global
// operator new, which ImportBudget.cpp replaces: while a budget is armed on a thread, an allocation
// that would take the bytes that thread holds past the limit throws ImportTooLarge (a
// std::bad_alloc). The importer catches it like any read error and reports it as its error text.
//
// A file of a few kilobytes can declare arrays of billions of elements; counting what the import
// really allocates catches every such path, where a check of the file's size or of single fields
// would catch only the ones foreseen. Other threads (the sound engines) are not counted.
#include <cstddef>
#include <new>

// Far more than any model of the game takes to import (the largest, a level wall, peaks near
// 25 MiB), and far less than the machines the game runs on can give.
inline constexpr std::size_t kModelImportLimit = std::size_t(512) << 20;

struct ImportTooLarge : std::bad_alloc {
    const char* what() const noexcept override;
};

class ImportBudget {
public:
    // Arms the bound on the calling thread; budgets do not nest.
    explicit ImportBudget(std::size_t limitBytes);
    ~ImportBudget();
    ImportBudget(const ImportBudget&) = delete;
    ImportBudget& operator=(const ImportBudget&) = delete;

    // Whether an allocation was refused since the budget was armed.
    bool exceeded() const;
    // The most bytes held at once since the budget was armed.
    std::size_t peakBytes() const;
};

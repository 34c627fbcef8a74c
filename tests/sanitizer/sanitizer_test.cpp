// Built only in the sanitizer configuration (tools/test-sanitized.sh): proof that the checkers see
// the faults they are there for. The game replaces no allocation function, so the address
// sanitizer pairs every new with its delete; and tools/sanitize/lsan.supp lets no leak of an
// imported scene through.
#include "model/import/SceneImport.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>
#include <string>

namespace {
// Out of line, so that no register or live stack slot of the caller still holds the pointer when
// the leak check runs.
__attribute__((noinline)) void forgetAnImportedScene() {
    Assimp::Importer importer;
    if (importScene(importer, "Animation/Oskra/oskra.fbx", 0x800008) == nullptr) {
        std::abort();
    }
    // The importer gives the scene up; nothing frees it.
    const aiScene* forgotten = importer.GetOrphanedScene();
    asm volatile("" : : "r"(forgotten) : "memory");
}

__attribute__((noinline)) void freeWhatNewMade() {
    int* volatile block = new int[16];
    block[0] = 1;
    std::free(block); // allocated with new[], released with free
}
} // namespace

TEST(SanitizerDeathTest, AnArrayFromNewReleasedWithFreeIsAMismatch) {
    EXPECT_DEATH(freeWhatNewMade(), "alloc-dealloc-mismatch \\(operator new \\[\\] vs free\\)");
}

TEST(SanitizerDeathTest, AnImportedSceneNobodyFreesIsALeak) {
    // The scene record itself, made by the importer's reader, is the one direct leak: Assimp is
    // built without frame pointers, so the report's stack ends inside it.
    const std::string sceneLeak = "Direct leak of " + std::to_string(sizeof(aiScene)) +
                                  " byte\\(s\\) in 1 object\\(s\\) allocated from:[^\n]*\n"
                                  "[^\n]*operator new[^\n]*\n[^\n]*BaseImporter::ReadFile";
    EXPECT_DEATH(
        {
            forgetAnImportedScene();
            __lsan_do_leak_check();
            std::exit(0); // not reached when the leak is reported
        },
        sceneLeak);
}

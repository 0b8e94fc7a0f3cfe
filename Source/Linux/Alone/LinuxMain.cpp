#include "Source/Linux/Alone/LinuxMain.h"

#include "runtime/VorEnvironment.h"
#include "runtime/VorEnvironmentSeams.h"
#include "runtime/VorRecyclable.h"
#include "storage/VorIOBlock.h"

namespace {

bool gStarted = false;

// The environment reaches the block queue only through its seams.
void InstallBlockQueueSeams() {
  VorEnvironmentSeams& seams = VorGetEnvironmentSeams();
  seams.destroyBlockQueue = &VorDestroyIOBlockQueue;
  seams.allocateBlocks = &VorAllocateIOBlocks;
  seams.deallocateBlocks = &VorDeallocateIOBlocks;
}

// The one static object with work to do: its life is the library's.
struct CVorLinuxMain {
  CVorLinuxMain() { VorLinuxMainStaticInit(); }
  ~CVorLinuxMain() { VorLinuxMainStaticExit(); }
};

CVorLinuxMain gVorLinuxMain;

}  // namespace

void VorLinuxMainStaticInit() {
  if (gStarted) return;
  gStarted = true;
  // 1. (the no-op member joins here)
  // 2. The shared block queue.
  VorCreateIOBlockQueue(CVorEnvironment::kDefaultIOBlockCount);
  InstallBlockQueueSeams();
  // 3. The default environment.
  if (CVorEnvironment::FEnvironment == nullptr) CVorEnvironment::MakeDefault();
  // 4. The low-memory handler.
  VorRecyclableStaticInit();
  // 5. (the library's metaclasses join here)
}

void VorLinuxMainStaticExit() {
  if (!gStarted) return;
  gStarted = false;
  // 5. (the library's metaclasses leave here)
  // 4.
  VorRecyclableStaticExit();
  // 3. The environment stays (see LinuxMain.h).
  // 2. The shared block queue, unless the environment's clean-up took it.
  VorDestroyIOBlockQueue();
  // 1. (the no-op member leaves here)
}

bool VorLinuxMainIsStarted() { return gStarted; }

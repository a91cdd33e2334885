#pragma once

// The whole exported interface of libzrsched.so.

#include "zrsched/config_store.h"
#include "zrsched/cstring.h"
#include "zrsched/cstring_collections.h"
#include "zrsched/directories.h"
#include "zrsched/ctime.h"
#include "zrsched/export.h"
#include "zrsched/frame.h"
#include "zrsched/host_settings.h"
#include "zrsched/last_error.h"
#include "zrsched/message_box.h"
#include "zrsched/queues.h"
#include "zrsched/registry.h"
#include "zrsched/sched_config.h"
#include "zrsched/schedule_records.h"
#include "zrsched/service_manager.h"
#include "zrsched/shared_ids.h"
#include "zrsched/task_config.h"
#include "zrsched/win_types.h"

// Forward declarations of the commands folder.
#pragma once

struct runtimezqLink;

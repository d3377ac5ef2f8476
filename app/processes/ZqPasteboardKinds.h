// The names of the program's own pasteboard kinds, and the start of an inline base64 reference.
#pragma once

#include "platform/fundo/strings/VString.h"

// Each is "com.zq." and the kind's own suffix.
inline const qov::VString SCRAP_KIND_VPICTURE_PROXY("com.zq.private.pictureproxy");
inline const qov::VString DBMOVER_SCRAP_KIND_MOVER_BAG("com.zq.private-mover-bag");
inline const qov::VString DBMOVER_SCRAP_KIND_TOOLBOX_LIST("com.zq.private-toolbox-list");
inline const qov::VString DBMOVER_SCRAP_KIND_TOOLBOX_STYLESHEET("com.zq.private-toolbox-stylesheet");
inline const qov::VString DBMOVER_SCRAP_KIND_TOOLBOX_FILTER("com.zq.private-toolbox-filter");
inline const qov::VString DBMOVER_SCRAP_KIND_TOOLBOX_FORMAT("com.zq.private-toolbox-format");
inline const qov::VString DBMOVER_SCRAP_KIND_TOOLBOX_PICTURE("com.zq.private-toolbox-picture");
inline const qov::VString DBMOVER_SCRAP_KIND_PICTURE_FILE("com.zq.picture-file");
inline const qov::VString DBMOVER_SCRAP_KIND_TOOLBOX_MENUBAR("com.zq.private-toolbox-menubar");
inline const qov::VString DBMOVER_SCRAP_KIND_TOOLBOX_TIP("com.zq.private-toolbox-tip");
inline const qov::VString DBMOVER_SCRAP_KIND_EDITOR_FORM("com.zq.private-editor-form");
inline const qov::VString DBMOVER_SCRAP_KIND_EDITOR_METHOD("com.zq.private-editor-method");
inline const qov::VString DBMOVER_SCRAP_KIND_EDITOR_STRUCTURE("com.zq.private-editor-structure");
inline const qov::VString DBMOVER_SCRAP_KIND_FOLDER("com.zq.private-folder");
inline const qov::VString DBMOVER_SCRAP_KIND_METHOD("com.zq.private-method");
inline const qov::VString DBMOVER_SCRAP_KIND_TRIGGER("com.zq.private-trigger");
inline const qov::VString DBMOVER_SCRAP_KIND_FIELD("com.zq.private-field");
inline const qov::VString kXML_HEADER_BASE64("data:;base64,");

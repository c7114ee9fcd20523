# The shell's folders in layers, the lowest first (shell/README.md draws the picture). A folder includes only
# folders of its own layer or below, and the folders of one layer do not include one another in a circle;
# cmake/QvFolderLayers.cmake checks it at every configure.
set(QV_SHELL_LAYERS
  "services: Shared Unsup Tools Services FrameBase"
  "views: Views DocumentEditor BoxViews Scripts"
  "dialogs: Dialogs DataTypes Scanning ImportProfiles Languages BatchTypes"
  "work: Project Verification Explorer TemplateEditor"
  "top: Frame")

# A folder with sub-folders keeps every source in them, and they stand in layers of their own, checked the same way
# (QV_SHELL_LAYERS_OF_<folder>, a nested folder's `/` written `_`). A folder that gets sub-folders is named here.
set(QV_SHELL_LAYERED_FOLDERS BoxViews Dialogs Explorer TemplateEditor TemplateEditor/FormLayout)
set(QV_SHELL_LAYERS_OF_BoxViews
  "common: Common"
  "views: Document Template")
set(QV_SHELL_LAYERS_OF_Dialogs
  "common: Common"
  "sheet: Settings"
  "parts: DataTypePage Export Import Server"
  "definitions: DefinitionPages"
  "top: SettingsPages Project")
set(QV_SHELL_LAYERS_OF_Explorer
  "base: Base"
  "items: Items"
  "frames: Frames")
set(QV_SHELL_LAYERS_OF_TemplateEditor
  "parts: Items Check Thumbnail FormLayout"
  "frame: Frame")
set(QV_SHELL_LAYERS_OF_TemplateEditor_FormLayout
  "view: FormLayoutView")

# Includes that still go up or close a circle, each a file and its line, while they are being mended: the check
# lets them pass and refuses an entry that no longer names one, so the list only shrinks. Empty: none is left.
set(QV_SHELL_UPWARD_INCLUDES
)

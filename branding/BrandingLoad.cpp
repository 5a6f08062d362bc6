/*
 * Builds one TBrandingLoad from a program folder: it reads the copy's settings text, turns it into
 * settings and promotions, then looks for the skin and icon files beside it.
 */
#include "branding/BrandingLoad.h"

#include "branding/CopySettings.h"
#include "branding/SkinFile.h"
#include "platform/AppDir.h"
#include "utils/FilePaths.h"

std::optional<TBrandingLoad> LoadBrandingSettings(const TAppDirectory &dir, TRandomGenerator &random) {
    const auto text = ReadCopySettings(dir);
    if (!text)
        return std::nullopt;
    TBrandingLoad load;
    load.Outcome = text->Outcome;
    load.Settings = ReadBrandingSettings(text->Text);
    load.Promotions = ChoosePromotions(load.Settings, random, dir);
    const std::string skinFile = dir.ProgramFile(SkinFileName);
    load.SkinFileExists = IsRegularFile(skinFile);
    // A skin file that exists but that ReadSkinFile cannot read leaves Skin empty, while
    // SkinFileExists stays true.
    if (load.SkinFileExists)
        if (std::optional<std::string> skin = ReadSkinFile(skinFile))
            load.Skin = SkinWithAllowedDeclarations(*skin);
    const std::string iconFile = dir.ProgramFile(FileNamePart(IconFileName));
    if (IsRegularFile(iconFile))
        load.IconFile = iconFile;
    return load;
}

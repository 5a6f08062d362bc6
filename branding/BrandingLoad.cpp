#include "branding/BrandingLoad.h"

#include "branding/SkinFile.h"
#include "utils/FilePaths.h"

std::optional<TBrandingLoad> LoadBrandingSettings(const std::string &appDir, TRandomGenerator &random) {
    const auto text = ReadSettingsText(appDir);
    if (!text)
        return std::nullopt;
    TBrandingLoad load;
    load.Outcome = text->Outcome;
    load.Settings = ReadBrandingSettings(text->Text);
    load.Promotions = ChoosePromotions(load.Settings, random, appDir);
    const std::string skinFile = appDir + SkinFileName;
    load.SkinFileExists = IsRegularFile(skinFile);
    if (load.SkinFileExists)
        if (std::optional<std::string> skin = ReadSkinFile(skinFile))
            load.Skin = WithoutFileReferences(*skin);
    const std::string iconFile = appDir + std::string(FileNamePart(IconFileName));
    if (IsRegularFile(iconFile))
        load.IconFile = iconFile;
    return load;
}

// The settings dialog's Advanced tab: how font names show in menus, the factory-style edit mode
// (only where factory styles can be edited) and which style categories the library shows.
import { useMemo } from 'react';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { defaultCaptionSettingsLine } from '../../../../pages/ui/styleLibrary/defaultCaptionStyle.ts';
import { projectStyleLibraryItems } from '../../../../pages/ui/styleLibrary/projectStyleLibrary.ts';
import { STYLE_CATEGORIES } from '../../../../pages/ui/styleLibrary/styleCategories.ts';
import { setVisibleCategoryIds, styleLibraryPrefs } from '../../../../pages/ui/styleLibrary/styleLibraryPrefs.ts';
import { useStyleLibraryPrefs } from '../../../../pages/ui/styleLibrary/useStyleLibraryPrefs.ts';
import { useFactoryEditMode } from '../../../../titles/ui/factoryStyles/factoryStyles.ts';
import { setFontNamesInEnglish, useFontNamesInEnglish } from '../../../../titles/ui/fonts/fontNamesInEnglish.ts';
import type { InterfaceLanguage } from '../settingsModel.ts';
import { SettingsSection } from './SettingsSection.tsx';

/** The font section's title, subtitle, box label, hint and note in each interface language. */
export const FONT_SECTION_TEXTS: Readonly<Record<InterfaceLanguage, readonly [string, string, string, string, string]>> = {
  zh: [
    '字型',
    '字型名稱顯示',
    '以英文字型名稱顯示',
    '不勾＝字型有系統語言的名稱就顯示那個名稱（例如繁體中文系統顯示「蘋方-繁」）；勾了＝一律顯示英文原名（例如「PingFang TC」）。',
    '只改選單上顯示的名稱，專案裡用的字型不會變。這是介面偏好，不會存進專案檔。',
  ],
  en: [
    'Fonts',
    'Font name display',
    'Show font names in English',
    'Off: fonts that have a name in your system language show that name. On: always show the original English name (e.g. “PingFang TC”).',
    'Only changes how names are shown in menus; the fonts used in your projects stay the same. This is an app preference and is not saved in project files.',
  ],
};

export function AdvancedSettings({ project, language = 'zh' }: { readonly project: ProjectDocument; readonly language?: InterfaceLanguage }) {
  const [fontTitle, fontSubtitle, fontLabel, fontHint, fontNote] = FONT_SECTION_TEXTS[language];
  const english = useFontNamesInEnglish();
  const factory = useFactoryEditMode();
  const prefs = useStyleLibraryPrefs(styleLibraryPrefs);
  const items = useMemo(() => projectStyleLibraryItems(project, []), [project]);
  const visible = prefs.visibleCategoryIds;
  const defaultLine = defaultCaptionSettingsLine(items, prefs.defaultCaptionItemId, visible);
  const toggleCategory = (id: string, shown: boolean): void => {
    // Kept in catalogue order; ids the catalogue does not know stay as they were.
    const next = new Set(visible.filter((entry) => entry !== id));
    if (shown) next.add(id);
    const ordered = STYLE_CATEGORIES.map((category) => category.id).filter((entry) => next.has(entry));
    const unknown = visible.filter((entry) => entry !== id && !STYLE_CATEGORIES.some((category) => category.id === entry));
    setVisibleCategoryIds([...ordered, ...unknown]);
  };

  return (
    <>
      <SettingsSection title={fontTitle}>
        <p className="settings-hint">{fontSubtitle}</p>
        <label className="settings-check settings-font-names">
          <input type="checkbox" checked={english} onChange={(event) => setFontNamesInEnglish(event.target.checked)} />
          {fontLabel}
        </label>
        <p className="settings-note">{fontHint}</p>
        <p className="settings-note">{fontNote}</p>
      </SettingsSection>
      {factory.available && (
        <SettingsSection title="原廠樣式">
          <label className="settings-check">
            <input type="checkbox" checked={factory.enabled} onChange={(event) => factory.setEnabled(event.target.checked)} />
            編輯原廠樣式
          </label>
        </SettingsSection>
      )}
      <SettingsSection title="字幕樣式分類">
        <p className="settings-hint">樣式庫與字卡工作室只顯示勾選的分類。舊樣式會保留，可在下方重新開啟。</p>
        {defaultLine && <p className="settings-note settings-default-caption">{defaultLine}</p>}
        <div className="settings-category-grid">
          {STYLE_CATEGORIES.map((category) => (
            <label key={category.id} className="settings-check">
              <input type="checkbox" checked={visible.includes(category.id)} onChange={(event) => toggleCategory(category.id, event.target.checked)} />
              {category.label}
            </label>
          ))}
        </div>
        {!STYLE_CATEGORIES.some((category) => visible.includes(category.id)) && <p className="settings-note">目前沒有勾選分類；個人樣式仍可從「我的樣式」管理。</p>}
      </SettingsSection>
    </>
  );
}

// The look-up table of a `lut` parameter: "不套用" or one of the cubes the render service lists, and
// an import of .cube files into that list; the last imported table becomes the value.
import { useEffect, useState } from 'react';
import { openFileDialog } from '../../../../../pages/ground/bridge/desktopDialogs.ts';
import { importLut, listLuts } from '../../../../../pages/ui/render/index.ts';

export interface LutPickerProps {
  readonly label: string;
  readonly value: string;
  readonly onChange: (name: string) => void;
  readonly pickFiles?: () => Promise<string | string[] | null>;
}

const pickCubes = () => openFileDialog({ title: '選擇 LUT（.cube）', multiple: true, filters: [{ name: '3D LUT', extensions: ['cube'] }] });

async function loadNames(): Promise<string[]> {
  try {
    return (await listLuts()).filter((name): name is string => typeof name === 'string');
  } catch {
    return [];
  }
}

export function LutPicker({ label, value, onChange, pickFiles = pickCubes }: LutPickerProps) {
  const [names, setNames] = useState<readonly string[]>([]);
  const [importing, setImporting] = useState(false);
  const [status, setStatus] = useState('');
  useEffect(() => {
    let live = true;
    void loadNames().then((loaded) => live && setNames(loaded));
    return () => {
      live = false;
    };
  }, []);
  const runImport = async () => {
    setImporting(true);
    try {
      const chosen = await pickFiles();
      const paths = chosen === null ? [] : Array.isArray(chosen) ? chosen : [chosen];
      if (paths.length === 0) return;
      const imported: string[] = [];
      for (const path of paths) imported.push(await importLut(path, ''));
      setNames(await loadNames());
      const last = imported[imported.length - 1];
      onChange(last);
      setStatus(imported.length === 1 ? `已匯入「${last}」` : `已匯入 ${imported.length} 個 LUT，目前用「${last}」`);
    } catch (error) {
      setStatus(error instanceof Error ? error.message : 'LUT 匯入失敗。');
    } finally {
      setImporting(false);
    }
  };
  const listed = value === '' || names.includes(value) ? names : [...names, value];
  return (
    <div className="lut-picker">
      <label>
        {label}
        <select value={value} onChange={(event) => onChange(event.target.value)}>
          <option value="">不套用</option>
          {listed.map((name) => (
            <option key={name} value={name}>
              {names.includes(name) ? name.replace(/\.cube$/i, '') : `${name}（找不到檔案）`}
            </option>
          ))}
        </select>
      </label>
      <button type="button" title="把 .cube 調色 LUT 加進清單，預覽和輸出都能用" disabled={importing} onClick={() => void runImport()}>
        匯入 LUT…
      </button>
      {status !== '' && <span className="lut-picker-status">{status}</span>}
    </div>
  );
}

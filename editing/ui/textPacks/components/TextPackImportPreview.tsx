// What an import would install, before anything is written: the pack, how it meets the installed
// one, its open domains, its fonts with replacements for missing ones, and its packaged media.
import { textPackOpenDomainsText } from '../../../../project/ui/model/textPackGuard.ts';
import { compareTextPackVersions, type TextPack } from '../../../../pages/ui/textPacks/textPack.ts';
import { requiredTextPackFonts, type FontReport } from '../../../../pages/ui/textPacks/textPackFonts.ts';
import type { InstallPlan } from '../../../../pages/ui/textPacks/textPackLibrary.ts';

function FontReportPanel({
  report,
  options,
  replacements,
  onChange,
  onRetry,
}: {
  report: FontReport;
  options: readonly string[];
  replacements: Readonly<Record<string, string>>;
  onChange: (family: string, value: string) => void;
  onRetry: () => void;
}) {
  if (report.status === 'ready') return <p className="text-pack-font-ready">字型相容：可以安全匯入。</p>;
  if (report.status === 'unknown')
    return (
      <div className="text-pack-font-warning">
        <p>尚未取得這台電腦的字型清單，因此暫不允許匯入。</p>
        <button type="button" onClick={onRetry}>
          重新檢查字型
        </button>
      </div>
    );
  return (
    <div className="text-pack-font-warning">
      <strong>缺少字型，請先指定替代字型</strong>
      <p>不會自動偷換字型；替代後才可匯入，避免文字寬度與排版悄悄改變。</p>
      {report.missingFonts.map((family) => (
        <label key={family}>
          {family}
          <select value={replacements[family.trim().toLowerCase()] ?? ''} onChange={(event) => onChange(family, event.target.value)}>
            <option value="">選擇替代字型…</option>
            {options.map((option) => (
              <option key={option} value={option}>
                {option}
              </option>
            ))}
          </select>
        </label>
      ))}
    </div>
  );
}

export interface TextPackImportPreviewProps {
  readonly pack: TextPack;
  /** The install plan, or the reason there is none (the library is full, say). */
  readonly plan: InstallPlan | undefined;
  readonly problem: string;
  readonly packagedLabel: string;
  readonly busy: boolean;
  readonly fontReport: FontReport;
  readonly fontOptions: readonly string[];
  readonly replacements: Readonly<Record<string, string>>;
  readonly onReplacementChange: (family: string, value: string) => void;
  readonly onRetryFonts: () => void;
  readonly onCancel: () => void;
  readonly onConfirm: () => void;
}

export function TextPackImportPreview(props: TextPackImportPreviewProps) {
  const { pack, plan, problem, packagedLabel, busy, fontReport } = props;
  const order = plan?.existing ? compareTextPackVersions(pack.version, plan.existing.version) : 'same';
  const older = order === 'older';
  return (
    <div className="text-pack-import-preview">
      <p className="text-pack-eyebrow">匯入前預覽</p>
      <h3>{pack.name}</h3>
      <p className="text-pack-muted">{pack.summary.join(' · ')}</p>
      <dl>
        <dt>版本</dt>
        <dd>{plan?.existing ? `${plan.existing.version} → ${pack.version}${older ? '（較舊版本）' : order === 'newer' ? '（新版）' : ''}` : pack.version}</dd>
        <dt>作者</dt>
        <dd>{pack.author ?? '未知作者'}</dd>
        <dt>處理方式</dt>
        <dd>{plan ? { add: '加入 My Packs', replace: '更新既有 Pack', duplicate: '已經安裝' }[plan.action] : problem}</dd>
        <dt>可修改欄位</dt>
        <dd>{textPackOpenDomainsText(pack.editableDomains)}</dd>
        <dt>需要字型</dt>
        <dd>{requiredTextPackFonts(pack).join('、')}</dd>
        <dt>封裝預覽</dt>
        <dd>{packagedLabel || '無（使用 Pack 真實效果預覽）'}</dd>
      </dl>
      <FontReportPanel
        report={fontReport}
        options={props.fontOptions}
        replacements={props.replacements}
        onChange={props.onReplacementChange}
        onRetry={props.onRetryFonts}
      />
      {older && <p className="text-pack-warning">這會用較舊版本取代目前 Pack，請確認是你要的版本。</p>}
      <footer className="text-pack-dialog-footer">
        <button type="button" onClick={props.onCancel}>
          取消
        </button>
        <button type="button" className="primary" disabled={busy || !plan || fontReport.status !== 'ready'} onClick={props.onConfirm}>
          {plan?.action === 'duplicate' ? (packagedLabel !== '' ? '重新安裝預覽' : '知道了') : older ? '確認降版' : '確認匯入'}
        </button>
      </footer>
    </div>
  );
}

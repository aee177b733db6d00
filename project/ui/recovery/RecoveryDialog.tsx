// The recovery dialog: the user picks a project (or the autosaves of unsaved projects), sees its
// recovery versions and opens one of them as a copy through the project actions.
import { useEffect, useRef, useState } from 'react';
import { failureMessage, listProjectRecoveryVersions, openFileDialog } from '../../../pages/ground/bridge';
import { isRecord } from '../model/records';

export interface RecoveryVersionRow {
  readonly projectName: string;
  readonly kind: string;
  readonly savedAt: number;
  readonly path: string;
}

export interface RecoveryDialogProps {
  /** The open project's file, or null when it has none (the unsaved autosaves). */
  readonly initialProjectPath: string | null;
  /** Opens the chosen version (with the save prompt); answers whether it was opened. */
  readonly openVersion: (projectPath: string | null, versionPath: string) => Promise<boolean>;
  readonly onClose: () => void;
  readonly listVersions?: (projectPath: string | null) => Promise<unknown>;
  readonly chooseProjectFile?: () => Promise<string | null>;
}

type DialogStatus = 'loading' | 'ready' | 'restoring';

function rowsOf(reply: unknown): RecoveryVersionRow[] {
  if (!Array.isArray(reply)) return [];
  return reply.filter(isRecord).map((row) => ({
    projectName: typeof row.projectName === 'string' ? row.projectName : '',
    kind: typeof row.kind === 'string' ? row.kind : '',
    savedAt: typeof row.savedAt === 'number' ? row.savedAt : Number(row.savedAt) || 0,
    path: typeof row.path === 'string' ? row.path : '',
  }));
}

export function recoveryKindLabel(kind: string): string {
  return kind === 'autosave' ? '自動存檔' : '手動存檔前的版本';
}

async function chooseWithDialog(): Promise<string | null> {
  const chosen = await openFileDialog({ title: '選擇要復原的專案', multiple: false, filters: [{ name: '柯維迅裁專案', extensions: ['kvcut', 'json'] }] });
  return Array.isArray(chosen) ? (chosen[0] ?? null) : chosen;
}

export function RecoveryDialog({
  initialProjectPath,
  openVersion,
  onClose,
  listVersions = listProjectRecoveryVersions,
  chooseProjectFile = chooseWithDialog,
}: RecoveryDialogProps) {
  const [projectPath, setProjectPath] = useState<string | null>(initialProjectPath);
  const [versions, setVersions] = useState<RecoveryVersionRow[]>([]);
  const [status, setStatus] = useState<DialogStatus>('loading');
  const [error, setError] = useState('');
  const request = useRef(0);

  useEffect(() => {
    const id = ++request.current;
    setStatus('loading');
    setError('');
    listVersions(projectPath).then(
      (reply) => {
        if (id !== request.current) return;
        setVersions(rowsOf(reply));
        setStatus('ready');
      },
      (failure: unknown) => {
        if (id !== request.current) return;
        setVersions([]);
        setStatus('ready');
        setError(failureMessage(failure));
      },
    );
  }, [projectPath, listVersions]);

  const restoring = status === 'restoring';
  const chooseFile = async () => {
    try {
      const chosen = await chooseProjectFile();
      if (chosen) setProjectPath(chosen);
    } catch (failure) {
      setError(failureMessage(failure));
    }
  };
  const open = async (version: RecoveryVersionRow) => {
    if (status !== 'ready') return;
    setStatus('restoring');
    setError('');
    try {
      if (await openVersion(projectPath, version.path)) onClose();
    } catch (failure) {
      setError(failureMessage(failure));
    } finally {
      setStatus('ready');
    }
  };

  return (
    <div
      className="recovery-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget && !restoring) onClose();
      }}
    >
      <section className="recovery-dialog" role="dialog" aria-modal="true" aria-label="開啟復原版本">
        <header className="recovery-header">
          <h2>開啟復原版本</h2>
          <button type="button" onClick={onClose} disabled={restoring}>
            關閉
          </button>
        </header>
        <p className="recovery-note">選一份舊版檢查；原專案不會被覆蓋。開啟後請用「另存專案」保存。</p>
        <div className="recovery-source">
          <button type="button" onClick={() => void chooseFile()} disabled={restoring}>
            選擇專案檔…
          </button>
          <button type="button" aria-pressed={projectPath === null} onClick={() => setProjectPath(null)} disabled={restoring}>
            未存檔的自動存檔
          </button>
          <span className="recovery-path">{projectPath ?? '本機未存檔專案'}</span>
        </div>
        {error ? (
          <p className="recovery-error" role="alert">
            {error}
          </p>
        ) : null}
        {status === 'loading' ? (
          <p className="recovery-empty">正在讀取復原版本…</p>
        ) : versions.length === 0 ? (
          <p className="recovery-empty">目前沒有可用的復原版本。曾經存檔的專案，請選擇原本的 .kvcut 檔。</p>
        ) : (
          <ul className="recovery-list">
            {versions.map((version) => (
              <li key={version.path} className="recovery-row" title={version.path}>
                <div>
                  <strong>{version.projectName}</strong>
                  <span>
                    {recoveryKindLabel(version.kind)} · {new Date(version.savedAt).toLocaleString('zh-TW')}
                  </span>
                  <small>{version.path}</small>
                </div>
                <button type="button" disabled={status !== 'ready'} onClick={() => void open(version)}>
                  開啟副本
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>
    </div>
  );
}

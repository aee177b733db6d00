// The free-AI guide: shown by the workbench when the chosen AI provider cannot be used on this
// computer. It offers the providers that can, and explains how to set up a free one.
import { useEffect, useRef, useState } from 'react';
import { PROVIDER_LABELS, type AiProviderChoice, type CommandLineProvider } from '../model/aiProviders.ts';

function CopyLine({ command }: { readonly command: string }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(command);
      setCopied(true);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(false), 1600);
    } catch {
      // Nothing copied: the button keeps its label.
    }
  };
  return (
    <div className="ai-guide-command">
      <code>{command}</code>
      <button type="button" onClick={() => void copy()}>
        {copied ? '已複製' : '複製'}
      </button>
    </div>
  );
}

export interface AiProviderGuideProps {
  readonly choice: AiProviderChoice;
  readonly checking: boolean;
  readonly onChoose?: (id: CommandLineProvider) => void;
  readonly onRecheck: () => void;
  readonly onOpenDocs: () => void;
}

export function AiProviderGuide({ choice, checking, onChoose, onRecheck, onOpenDocs }: AiProviderGuideProps) {
  return (
    <section className="ai-provider-guide" aria-label="免費 AI 說明">
      <h4>{choice.none ? '這台電腦還沒有可以用的 AI' : `這台電腦找不到 ${choice.label}`}</h4>
      {choice.usableIds.length > 0 && onChoose && (
        <p className="ai-guide-switch">
          可以先改用：
          {choice.usableIds.map((id) => (
            <button key={id} type="button" onClick={() => onChoose(id)}>
              {PROVIDER_LABELS[id]}
            </button>
          ))}
        </p>
      )}
      <p>
        沒有 AI、或不想花錢接 AI？可以下載<strong>免費、開源的 Hermes Agent</strong>，再選一個有<strong>免費額度</strong>的 AI 服務，就能在這裡用。
      </p>
      <ol>
        {/* No download-and-run line: a script fetched and piped into a shell runs unchecked. */}
        <li>照 Hermes Agent 的官方說明安裝（按下面的「看 Hermes Agent 說明」）。</li>
        <li>
          裝好後在終端機執行下面這行，選一個有免費額度的服務（例如 Nous Portal 的免費方案、OpenRouter 的免費模型），照畫面登入：
          <CopyLine command="hermes model" />
        </li>
        <li>回到這裡按「重新檢查」，上面選「Hermes」就能開始用。</li>
      </ol>
      <div className="ai-guide-actions">
        <button type="button" disabled={checking} onClick={onRecheck}>
          {checking ? '檢查中…' : '重新檢查'}
        </button>
        <button type="button" onClick={onOpenDocs}>
          看 Hermes Agent 說明（開網頁）
        </button>
      </div>
    </section>
  );
}

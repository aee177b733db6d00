// The mouse guide: every mouse gesture and editing key of the timeline in one small dialog.
import { useEffect } from 'react';
import { useActionKeys } from '../../actions/actionKeys.ts';
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import { actionKeyText } from './keyText.ts';

/** The guide's groups: a caption, then rows of a gesture or key and what it does. */
export const GROUPS: readonly (readonly [string, readonly (readonly [string, string])[]])[] = [
  [
    '選取工具（{tool_select}）',
    [
      ['拖片段中間', '移動；放到別的片段上＝插入或覆蓋（工具列「拖曳：」切換，拖曳中按 ⌘ 暫時互換）'],
      ['⌥ 拖片段', '複製一份'],
      ['⇧ 拖片段', '只移動點到的那一段（畫面或聲音），連結保留'],
      ['⌘⌥ 拖片段', '外滑：位置、長度不變，換用素材的另一段內容'],
      ['⌥⇧ 拖片段', '內滑：整段在前後片段之間移動，前後片段自動修剪'],
      ['拖片段左／右邊緣（紅 [ ]）', '修剪 In／Out；多選時所有選取片段同側一起移，碰到素材或隔壁邊界一起停'],
      ['⇧ 拖片段邊緣（黃 [ ]）', '波紋修剪：後面的片段（每條軌）一起前移／後推'],
      ['拖兩段相接的正中間（][）', '滾動：前一段結尾、後一段開頭一起移，總長不變'],
      ['拖曳中按 ⇧ ／ ⌃', '⇧ 不換軌、⌃ 暫時不吸附；Esc 取消'],
      ['⌘ 點 ／ ⇧ 點', '加選、取消選取'],
    ],
  ],
  [
    '其他工具（再按一次同一個鍵回選取工具）',
    [
      ['{tool_razor} 刀片', '點片段切開；⇧ 點所有軌一起切'],
      ['{tool_ripple} 波紋', '拖邊緣＝波紋修剪'],
      ['{tool_slip} 外滑', '拖片段＝外滑'],
      ['{tool_slide} 內滑', '拖片段＝內滑'],
      ['{tool_roll} 滾動', '拖剪接點＝滾動'],
    ],
  ],
  [
    '鍵盤剪接',
    [
      ['{ripple_trim_start} ／ {ripple_trim_end}', '波紋修剪到播放頭（開頭／結尾）'],
      ['{blade_at_playhead}', '在播放頭切開選取的片段'],
      ['{delete} ／ {ripple_delete}', '刪除（照工具列 Ripple／Lift）；⇧ 暫時波紋刪除'],
      ['{select_after_playhead} ／ {select_at_playhead}', '選播放頭後面全部／播放頭下的片段'],
      ['{toggle_snap}', '吸附開關'],
    ],
  ],
];

export function MouseGuide({ onClose }: { readonly onClose: () => void }) {
  const key = useActionKeys();
  useEffect(() => {
    const key = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.stopPropagation();
      onClose();
    };
    window.addEventListener('keydown', key, true);
    return () => window.removeEventListener('keydown', key, true);
  }, [onClose]);
  return (
    <div className="timeline-mouse-guide" role="dialog" aria-label="時間軸滑鼠操作說明">
      <div className="timeline-mouse-guide-head">
        <h3>時間軸滑鼠操作</h3>
        <button type="button" className="timeline-mouse-guide-close" aria-label="關閉" onClick={onClose}>
          ×
        </button>
      </div>
      <ul className="timeline-mouse-guide-legend">
        <li>
          <span className="is-trim">[ ]</span> 紅括號＝修剪（只動這一段）
        </li>
        <li>
          <span className="is-ripple">[ ]</span> 黃括號＝波紋（後面跟著移）
        </li>
        <li>
          <span className="is-trim">][</span> ＝滾動（前後兩段一起）
        </li>
      </ul>
      {GROUPS.map(([group, rows]) => (
        <table key={group} className="timeline-mouse-guide-table">
          <caption>{actionKeyText(group, key)}</caption>
          <tbody>
            {rows.map(([gesture, effect]) => (
              <tr key={gesture}>
                <th scope="row">{actionKeyText(gesture, key)}</th>
                <td>{shortcutText(effect)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      ))}
    </div>
  );
}

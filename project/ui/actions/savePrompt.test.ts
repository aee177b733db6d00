import { afterEach, expect, it, vi } from 'vitest';
import { confirmSavePrompt } from './savePrompt';

afterEach(() => vi.unstubAllGlobals());

const request = { message: '要先儲存「旅行」嗎？', title: '新增專案', saveLabel: '儲存再新增' };

it('asks with the shell’s message dialog and three buttons, and answers the label pressed', async () => {
  const message = vi.fn(async () => '儲存再新增');
  vi.stubGlobal('__KORVEL__', { dialog: { message } });
  expect(await confirmSavePrompt(request)).toBe('儲存再新增');
  expect(message).toHaveBeenCalledWith('要先儲存「旅行」嗎？', { title: '新增專案', kind: 'warning', buttons: { yes: '儲存再新增', no: '不儲存', cancel: '取消' } });
});

it.each([
  [true, '不儲存'],
  [false, '取消'],
])('falls back to the page confirmation without the dialog (accepted: %s)', async (accepted, answer) => {
  const confirm = vi.fn(() => accepted);
  vi.stubGlobal('__KORVEL__', { dialog: { message: async () => Promise.reject(new Error('no display')) } });
  vi.stubGlobal('window', { confirm });
  expect(await confirmSavePrompt(request)).toBe(answer);
  expect(confirm).toHaveBeenCalledWith('新增專案？目前沒存的修改會不見。');
});

import { describe, expect, it } from 'vitest';
import { audioErrorText, playElement, playErrorText, secondaryAudioErrorText, videoErrorText } from './mediaErrors.ts';

/** An element whose play() answers the queued outcomes in turn (an Error rejects). */
function element(outcomes: (Error | 'ok')[], stayPaused = false) {
  const mutedAtPlay: boolean[] = [];
  const target = {
    muted: false,
    paused: true,
    mutedAtPlay,
    play: async () => {
      mutedAtPlay.push(target.muted);
      const next = outcomes.shift() ?? 'ok';
      if (next !== 'ok') throw next;
      target.paused = stayPaused;
    },
  };
  return target;
}

const named = (name: string, message: string) => Object.assign(new Error(message), { name });

describe('playing an element', () => {
  it('plays at once when allowed', async () => {
    const target = element(['ok']);
    expect(await playElement(target)).toEqual({ kind: 'played' });
    expect(target.mutedAtPlay).toEqual([false]);
  });

  it.each([named('NotAllowedError', 'no gesture'), new Error('play() is not allowed by the user agent'), new Error('The user denied permission')])(
    'retries a refused play muted and restores the mute (%s)',
    async (refusal) => {
      const target = element([refusal, 'ok']);
      expect(await playElement(target)).toEqual({ kind: 'played-muted' });
      expect(target.mutedAtPlay).toEqual([false, true]);
      expect(target.muted).toBe(false);
    },
  );

  it('plays muted once more when the muted play left it paused', async () => {
    const target = element([named('NotAllowedError', 'x'), 'ok', 'ok'], true);
    await playElement(target);
    expect(target.mutedAtPlay).toEqual([false, true, true]);
  });

  it.each([named('AbortError', 'x'), new Error('The play() request was interrupted by a call to pause()')])('ignores an interrupted play', async (reason) => {
    expect(await playElement(element([reason]))).toEqual({ kind: 'aborted' });
  });

  it('reports other failures with their name and message', async () => {
    expect(await playElement(element([named('NotSupportedError', 'no decoder')]))).toEqual({ kind: 'failed', message: 'NotSupportedError: no decoder' });
    expect(playErrorText(new Error('broken'))).toBe('broken');
    expect(playErrorText({})).toBe('媒體播放失敗。');
  });
});

describe('media error texts', () => {
  it.each([
    [videoErrorText({ code: 4, message: 'MEDIA_ERR_SRC_NOT_SUPPORTED' }), 'MEDIA_ERR_SRC_NOT_SUPPORTED'],
    [videoErrorText({ code: 2 }), '預覽影片載入失敗（錯誤代碼 2）。'],
    [videoErrorText(null), '預覽影片載入失敗。'],
    [audioErrorText({ code: 3 }), '預覽音訊載入失敗（錯誤代碼 3）。'],
    [audioErrorText(undefined), '預覽音訊載入失敗。'],
    [secondaryAudioErrorText({ code: 4 }, 'BGM'), '次要音軌載入失敗（錯誤代碼 4）: BGM'],
    [secondaryAudioErrorText(null, ''), '次要音軌載入失敗（錯誤代碼 ?）: 未知音軌'],
  ])('%s', (got, want) => {
    expect(got).toBe(want);
  });
});

select
if(FORMAPAGAMENTO = 0,'',
if(FORMAPAGAMENTO = 1,'Dinheiro',
if(FORMAPAGAMENTO = 2,'Crediário',
if(FORMAPAGAMENTO = 3,'Cheque',
if(FORMAPAGAMENTO = 4,'Cartão',''))))) as FORMAPAG,
sum(MONTANTE) as PARCIAL,
(select sum(MONTANTE) from tabvendas where DATAVENDA = :vp
and ((VENDATIPO = 0)or(VENDATIPO = 10)or(VENDATIPO = 9)or(VENDATIPO = 5))
and  AGRUPADA = 0 and SITUACAO_AGRUPAMENTO <> 1 and PARC > 0 ) as TOTAL,
round(((sum(MONTANTE) / (select sum(MONTANTE) from tabvendas where DATAVENDA = :vp and
((VENDATIPO = 0)or(VENDATIPO = 10)or(VENDATIPO = 9)or(VENDATIPO = 5))
and  AGRUPADA = 0 and SITUACAO_AGRUPAMENTO <> 1 and PARC > 0 )) * 100),4) as PORCENTAGEM
from tabvendas
where DATAVENDA = :vp and ((VENDATIPO = 0)or(VENDATIPO = 10)or(VENDATIPO = 9)or(VENDATIPO = 5))
and AGRUPADA = 0 and SITUACAO_AGRUPAMENTO <> 1 and PARC > 0
group by FORMAPAG
order by PARCIAL desc
select concat(EXTRACT(Day from DATAVENDA),'º dia  ') as DESCRICAO,
EXTRACT(Day from DATAVENDA) as ORDEMDIA,
(if(DAYOFWEEK(a.DATAVENDA) = 1,'(dom)',if(DAYOFWEEK(a.DATAVENDA) = 2,'(seg)',if(DAYOFWEEK(a.DATAVENDA) = 3,'(ter)',
if(DAYOFWEEK(a.DATAVENDA) = 4,'(qua)',if(DAYOFWEEK(a.DATAVENDA) = 5,'(qui)',if(DAYOFWEEK(a.DATAVENDA) = 6,'(sex)','(sab)'))))))) as DIASEMANA,
count(NUMVENDA) as QTDE,
(select (FATURAMENTO / (select MEDIA_DIAS_UTEIS from tabdollar limit 1)) from tabmetas where MES = EXTRACT(Month from :vp) and ANO = EXTRACT(Year from :vp)) as META,
sum(MONTANTE) as PARCIAL,
(select sum(MONTANTE) from tabvendas where ((VENDATIPO = 0)or(VENDATIPO = 10)or(VENDATIPO = 9)or(VENDATIPO = 5))
 and AGRUPADA = 0 and SITUACAO_AGRUPAMENTO <> 1 and PARC > 0 and (EXTRACT(Month from DATAVENDA) = EXTRACT(Month from :vp))and(EXTRACT(Year from DATAVENDA) = EXTRACT(Year from :vp))
group by EXTRACT(Month from DATAVENDA)) as Total,
(((sum(MONTANTE)) / (select (FATURAMENTO / (select MEDIA_DIAS_UTEIS from tabdollar limit 1)) from tabmetas where MES = EXTRACT(Month from :vp) and ANO = EXTRACT(Year from :vp))) * 100) as PORCENTAGEM,
(((sum(MONTANTE))/((select sum(MONTANTE) from tabvendas where ((VENDATIPO = 0)or(VENDATIPO = 10)or(VENDATIPO = 9)or(VENDATIPO = 5))
 and AGRUPADA = 0 and SITUACAO_AGRUPAMENTO <> 1 and PARC > 0 and (EXTRACT(Month from DATAVENDA) = EXTRACT(Month from :vp))and(EXTRACT(Year from DATAVENDA) = EXTRACT(Year from :vp))
group by EXTRACT(Month from DATAVENDA)))) * 100) as PorcTotal 
from tabvendas a
where ((VENDATIPO = 0)or(VENDATIPO = 10) or(VENDATIPO = 9)or(VENDATIPO = 5))
 and AGRUPADA = 0 and SITUACAO_AGRUPAMENTO <> 1 and PARC > 0
 and (EXTRACT(Month from DATAVENDA) = EXTRACT(Month from :vp))and(EXTRACT(Year from DATAVENDA) = EXTRACT(Year from :vp))
group by EXTRACT(Day from DATAVENDA)